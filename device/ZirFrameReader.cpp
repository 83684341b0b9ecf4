#include "device/ZirFrameReader.h"

#include "device/ZirByteOrder.h"
#include "device/ZirCrc.h"

#include <algorithm>
#include <cstring>

#include <omp.h>

namespace {

// Threads for the CRC check of n frames of frameBytes bytes: one unless the chunk is large enough to pay
// for a parallel region, then one per kParallelBytesPerThread (at least two), at most the runtime's default.
int checkThreads(int n, int frameBytes)
{
    if (n < ZirFrameReader::kParallelMinFrames || frameBytes < ZirFrameReader::kParallelMinBytes)
        return 1;
    constexpr int kParallelBytesPerThread = 512 * 1024;
    return std::min(omp_get_max_threads(), std::max(2, frameBytes / kParallelBytesPerThread));
}

// Lets the OpenMP threads go once a parallel check is done: left alone they would spin for a while waiting
// for the next region, burning CPU while the link is idle or between chunks.
void releaseCheckThreads()
{
#if defined(_OPENMP) && (_OPENMP >= 201811 || (defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 9))
    omp_pause_resource_all(omp_pause_soft);
#endif
}

int frameLength(const char *header)
{
    return zirBe16(reinterpret_cast<const uchar *>(header) + 5);
}

} // namespace

bool ZirFrameReader::crcMatches(const char *frame, int size)
{
    if (size < 2 || size - 2 > 0xFFFF)
        return false;
    const quint16 calc = crc16ModbusTable(reinterpret_cast<const quint8 *>(frame), quint16(size - 2));
    return calc == zirBe16(reinterpret_cast<const uchar *>(frame) + size - 2);
}

void ZirFrameReader::reset()
{
    m_buffer.clear();
    m_damagedEnd = 0;
}

void ZirFrameReader::feed(const char *in, int inSize, const Sink &sink)
{
    if (inSize <= 0)
        return;
    if (!m_buffer.isEmpty()) {
        // The buffer holds the start of one candidate. Complete its header, then just that frame from the
        // chunk, so the rest of the chunk is read in place instead of being copied behind it.
        if (m_buffer.size() < kHeaderSize) {
            const int take = std::min(inSize, kHeaderSize - m_buffer.size());
            m_buffer.append(in, take);
            in += take;
            inSize -= take;
        }
        int need = -1;
        if (m_buffer.size() >= kHeaderSize && !impossibleHeader(m_buffer.constData(), m_buffer.size()))
            need = frameLength(m_buffer.constData()) + kOverhead - m_buffer.size();
        if (need > inSize) {
            m_buffer.append(in, inSize);
            return;
        }
        if (need < 0) {
            // A header that is still short, or one that turned out impossible: read on over the buffer.
            m_buffer.append(in, inSize);
            m_buffer.remove(0, takeFrames(m_buffer.constData(), m_buffer.size(), sink));
            return;
        }
        m_buffer.append(in, need);
        in += need;
        inSize -= need;
        const int used = takeFrames(m_buffer.constData(), m_buffer.size(), sink);
        if (used < m_buffer.size()) {
            // A damaged frame whose search for the next head ran into a frame that the chunk continues:
            // search on over the whole chunk.
            m_buffer.remove(0, used);
            m_buffer.append(in, inSize);
            m_buffer.remove(0, takeFrames(m_buffer.constData(), m_buffer.size(), sink));
            return;
        }
        m_buffer.clear();
    }
    const int used = takeFrames(in, inSize, sink);
    if (used < inSize)
        m_buffer = QByteArray(in + used, inSize - used);
}

int ZirFrameReader::takeFrames(const char *data, int size, const Sink &sink)
{
    int pos = 0;
    qint64 goodBytes = 0;
    for (;;) {
        // Split: every complete candidate from pos on; the scan ends at the head of an incomplete one.
        m_spans.clear();
        int scan = pos;
        int frameBytes = 0;
        while (scan < size) {
            if (quint8(data[scan]) != kHead) {
                const void *head = std::memchr(data + scan, kHead, size_t(size - scan));
                if (!head) {
                    scan = size;
                    break;
                }
                scan = int(static_cast<const char *>(head) - data);
            }
            const int available = size - scan;
            if (impossibleHeader(data + scan, available)) {
                ++scan;
                continue;
            }
            if (available < kHeaderSize)
                break;
            const int total = frameLength(data + scan) + kOverhead;
            if (available < total)
                break;
            m_spans.append({scan, total});
            frameBytes += total;
            scan += total;
        }

        // Check: the CRCs of a large chunk in parallel; a small one is checked frame by frame below.
        const int n = m_spans.size();
        const int threads = checkThreads(n, frameBytes);
        const bool parallel = threads > 1;
        if (parallel) {
            m_crcOk.resize(n);
            char *okFlags = m_crcOk.data();
            const Span *s = m_spans.constData();
#pragma omp parallel for schedule(static) num_threads(threads)
            for (int i = 0; i < n; ++i)
                okFlags[i] = crcMatches(data + s[i].start, s[i].size) ? 1 : 0;
            releaseCheckThreads();
        }

        // Hand over in arrival order. After a CRC failure search again from the byte after its head: its
        // length field may be corrupt, so the frames behind it are found anew. Candidates that start inside
        // a damaged frame are not reported: one damaged frame is one error.
        int restartAt = -1;
        for (int i = 0; i < n; ++i) {
            const Span &s = m_spans.at(i);
            const bool good = parallel ? m_crcOk.at(i) != 0 : crcMatches(data + s.start, s.size);
            if (good) {
                ++m_counters.frames;
                goodBytes += s.size;
                m_damagedEnd = 0;
                sink(Frame{data + s.start, s.size, true});
                continue;
            }
            if (s.start >= m_damagedEnd) {
                ++m_counters.crcErrors;
                sink(Frame{data + s.start, s.size, false});
            }
            m_damagedEnd = std::max(m_damagedEnd, s.start + s.size);
            restartAt = s.start + 1;
            break;
        }
        if (restartAt < 0) {
            pos = scan;
            break;
        }
        pos = restartAt;
    }
    m_damagedEnd = std::max(0, m_damagedEnd - pos);
    m_counters.bytesSkipped += pos - goodBytes;
    return pos;
}
