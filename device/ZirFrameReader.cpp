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

// The candidate at data + scan (size - scan bytes available): its total length, 0 when its header cannot
// start a frame, -1 when it is still incomplete.
Q_ALWAYS_INLINE int candidateLength(const char *data, int scan, int size)
{
    const int available = size - scan;
    if (ZirFrameReader::impossibleHeader(data + scan, available))
        return 0;
    if (available < ZirFrameReader::kHeaderSize)
        return -1;
    const int total = frameLength(data + scan) + ZirFrameReader::kOverhead;
    return available < total ? -1 : total;
}

// Offset of the next head byte at or after from, or size.
Q_ALWAYS_INLINE int nextHead(const char *data, int from, int size)
{
    if (from >= size)
        return size;
    if (quint8(data[from]) == ZirFrameReader::kHead)
        return from;
    const void *head = std::memchr(data + from, ZirFrameReader::kHead, size_t(size - from));
    return head ? int(static_cast<const char *>(head) - data) : size;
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
    // A large chunk has the CRCs of its frames, as split from the start, checked in parallel first. The walk
    // below looks each candidate up there and checks only the ones the split did not foresee, so a damaged
    // frame costs one more step, not a new split and check of the rest of the chunk.
    m_spans.clear();
    m_crcOk.clear();
    if (size >= kParallelMinBytes) {
        int frameBytes = 0;
        for (int scan = nextHead(data, 0, size); scan < size; scan = nextHead(data, scan, size)) {
            const int total = candidateLength(data, scan, size);
            if (total < 0)
                break;
            if (total == 0) {
                ++scan;
                continue;
            }
            m_spans.append({scan, total});
            frameBytes += total;
            scan += total;
        }
        const int n = m_spans.size();
        const int threads = checkThreads(n, frameBytes);
        if (threads > 1) {
            m_crcOk.resize(n);
            m_counters.bytesChecked += frameBytes;
            char *okFlags = m_crcOk.data();
            const Span *s = m_spans.constData();
#pragma omp parallel for schedule(static) num_threads(threads)
            for (int i = 0; i < n; ++i)
                okFlags[i] = crcMatches(data + s[i].start, s[i].size) ? 1 : 0;
            releaseCheckThreads();
        } else {
            m_spans.clear();
        }
    }

    // Hand over in arrival order. After a CRC failure search again from the byte after its head: its length
    // field may be corrupt, so the frames behind it are found anew. Candidates that start inside a damaged
    // frame are not reported: one damaged frame is one error.
    qint64 goodBytes = 0;
    int checked = 0; // first entry of m_spans not behind the walk
    int scan = nextHead(data, 0, size);
    while (scan < size) {
        const int total = candidateLength(data, scan, size);
        if (total < 0)
            break;
        if (total == 0) {
            scan = nextHead(data, scan + 1, size);
            continue;
        }
        while (checked < m_spans.size() && m_spans.at(checked).start < scan)
            ++checked;
        const bool known = checked < m_spans.size() && m_spans.at(checked).start == scan;
        if (!known)
            m_counters.bytesChecked += total;
        const bool good = known ? m_crcOk.at(checked) != 0 : crcMatches(data + scan, total);
        if (good) {
            ++m_counters.frames;
            goodBytes += total;
            m_damagedEnd = 0;
            sink(Frame{data + scan, total, true});
            scan = nextHead(data, scan + total, size);
            continue;
        }
        if (scan >= m_damagedEnd) {
            ++m_counters.crcErrors;
            sink(Frame{data + scan, total, false});
        }
        m_damagedEnd = std::max(m_damagedEnd, scan + total);
        scan = nextHead(data, scan + 1, size);
    }
    m_damagedEnd = std::max(0, m_damagedEnd - scan);
    m_counters.bytesSkipped += scan - goodBytes;
    return scan;
}
