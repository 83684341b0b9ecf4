#include "device/ZirFrameReader.h"

#include "device/ZirByteOrder.h"
#include "device/ZirCrc.h"
#include "device/ZirProductTable.h"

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

// The payload limit of every address, from the product table.
struct PayloadLimits
{
    int limit[256];
    PayloadLimits()
    {
        bool used[256] = {};
        for (int &l : limit)
            l = kZirCommonMaxPayload;
        for (const ZirProduct &p : zirProducts()) {
            limit[p.address] = used[p.address] ? std::max(limit[p.address], p.maxPayload) : p.maxPayload;
            used[p.address] = true;
        }
    }
};

const PayloadLimits &payloadLimits()
{
    static const PayloadLimits limits;
    return limits;
}

Q_ALWAYS_INLINE bool isImpossibleHeader(const char *data, int size, const PayloadLimits &limits)
{
    if (size >= 3 && quint8(data[2]) != ZirFrameReader::kFixedByte)
        return true;
    return size >= ZirFrameReader::kHeaderSize && frameLength(data) > limits.limit[quint8(data[1])];
}

// The candidate at data + scan (size - scan bytes available): its total length, 0 when its header cannot
// start a frame, -1 when it is still incomplete.
Q_ALWAYS_INLINE int candidateLength(const char *data, int scan, int size, const PayloadLimits &limits)
{
    const int available = size - scan;
    if (isImpossibleHeader(data + scan, available, limits))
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

int ZirFrameReader::maxPayload(quint8 address)
{
    return payloadLimits().limit[address];
}

bool ZirFrameReader::impossibleHeader(const char *data, int size)
{
    return isImpossibleHeader(data, size, payloadLimits());
}

bool ZirFrameReader::crcMatches(const char *frame, int size)
{
    if (size < 2)
        return false;
    const quint16 calc = crc16ModbusTable(reinterpret_cast<const quint8 *>(frame), size - 2);
    return calc == zirBe16(reinterpret_cast<const uchar *>(frame) + size - 2);
}

void ZirFrameReader::reset()
{
    m_buffer.clear();
    m_start = 0;
    m_damagedEnd = 0;
    m_prefix.reset();
}

void ZirFrameReader::feed(const char *in, int inSize, const Sink &sink)
{
    if (inSize <= 0)
        return;
    if (!m_buffer.isEmpty()) {
        // Bytes are held, from m_start on: the start of a candidate and what came behind it. The held bytes
        // keep their prefix sums, so a long candidate waiting for its length costs each byte that arrives
        // one step, not a new sum over everything held.
        const char *held = m_buffer.constData() + m_start;
        int heldSize = m_buffer.size() - m_start;
        int need = -1;
        if (heldSize < kHeaderSize) {
            const int take = std::min(inSize, kHeaderSize - heldSize);
            m_buffer.append(in, take);
            in += take;
            inSize -= take;
            held = m_buffer.constData() + m_start;
            heldSize += take;
        }
        if (heldSize >= kHeaderSize && !impossibleHeader(held, heldSize))
            need = frameLength(held) + kOverhead - heldSize;
        if (need > inSize) {
            m_buffer.append(in, inSize);
            return;
        }
        // Complete the candidate from the chunk. When it was a frame, or a damaged one whose every inner
        // candidate is decided too, the rest of the chunk is read in place; otherwise behind the held bytes.
        const int take = need < 0 ? inSize : need;
        m_buffer.append(in, take);
        in += take;
        inSize -= take;
        int used = takeFrames(m_buffer.constData(), m_start, m_buffer.size(), sink);
        if (used < m_buffer.size() && inSize > 0) {
            m_buffer.append(in, inSize);
            inSize = 0;
            used = takeFrames(m_buffer.constData(), used, m_buffer.size(), sink);
        }
        if (used < m_buffer.size()) {
            m_start = used;
            if (m_start >= m_buffer.size() - m_start) {
                m_buffer.remove(0, m_start);
                m_start = 0;
                m_prefix.reset();
            }
            return;
        }
        reset();
        if (inSize == 0)
            return;
    }
    // Nothing held: read the chunk in place and keep what it leaves incomplete.
    const int used = takeFrames(in, 0, inSize, sink);
    m_prefix.reset();
    if (used < inSize)
        m_buffer = QByteArray(in + used, inSize - used);
}

bool ZirFrameReader::candidateCrcMatches(const char *base, int start, int size, bool overlapping)
{
    // A candidate that overlaps no bytes checked before has its CRC summed directly; one inside a damaged
    // frame (its bytes already summed for that frame) from the prefix sums.
    if (!overlapping) {
        m_counters.bytesChecked += size;
        return crcMatches(base + start, size);
    }
    const qint64 summed = m_prefix.bytesSummed();
    const quint16 calc = m_prefix.span(reinterpret_cast<const quint8 *>(base), start, start + size - 2);
    m_counters.bytesChecked += m_prefix.bytesSummed() - summed;
    return calc == zirBe16(reinterpret_cast<const uchar *>(base) + start + size - 2);
}

int ZirFrameReader::takeFrames(const char *base, int begin, int end, const Sink &sink)
{
    const PayloadLimits &limits = payloadLimits();
    // A large chunk has the CRCs of its frames, as split from the start, checked in parallel first. The walk
    // below looks each candidate up there and checks only the ones the split did not foresee, so a damaged
    // frame costs one more step, not a new split and check of the rest of the chunk.
    m_spans.clear();
    m_crcOk.clear();
    if (end - begin >= kParallelMinBytes) {
        int frameBytes = 0;
        for (int scan = nextHead(base, begin, end); scan < end; scan = nextHead(base, scan, end)) {
            const int total = candidateLength(base, scan, end, limits);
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
                okFlags[i] = crcMatches(base + s[i].start, s[i].size) ? 1 : 0;
            releaseCheckThreads();
        } else {
            m_spans.clear();
        }
    }

    // Hand over in arrival order. After a CRC failure search again from the byte after its head: its length
    // field may be corrupt, so the frames behind it are found anew. Candidates that start inside a damaged
    // frame are not reported: one damaged frame is one error.
    qint64 goodBytes = 0;
    int damagedEnd = begin + m_damagedEnd;
    int checked = 0; // first entry of m_spans not behind the walk
    int scan = nextHead(base, begin, end);
    while (scan < end) {
        const int total = candidateLength(base, scan, end, limits);
        if (total < 0)
            break;
        if (total == 0) {
            scan = nextHead(base, scan + 1, end);
            continue;
        }
        while (checked < m_spans.size() && m_spans.at(checked).start < scan)
            ++checked;
        const bool known = checked < m_spans.size() && m_spans.at(checked).start == scan;
        const bool good = known ? m_crcOk.at(checked) != 0 : candidateCrcMatches(base, scan, total, scan < damagedEnd);
        if (good) {
            ++m_counters.frames;
            goodBytes += total;
            damagedEnd = scan;
            sink(Frame{base + scan, total, true});
            scan = nextHead(base, scan + total, end);
            continue;
        }
        if (scan >= damagedEnd) {
            ++m_counters.crcErrors;
            sink(Frame{base + scan, total, false});
        }
        damagedEnd = std::max(damagedEnd, scan + total);
        scan = nextHead(base, scan + 1, end);
    }
    m_damagedEnd = std::max(0, damagedEnd - scan);
    m_counters.bytesSkipped += scan - begin - goodBytes;
    return scan;
}
