#pragma once

// Reassembly of the received byte stream into checked frames: 0xA5, address, 0x20, command code, 0x00,
// big-endian payload length, payload, CRC-16/MODBUS high byte first. Bytes go in chunk by chunk as they
// arrive; complete frames come out in arrival order, each with the result of its CRC check. A plain class:
// no thread, no signals, no shared state.
//
// Resynchronisation: a head byte whose header cannot start a frame of this protocol (the byte after the
// address is not 0x20, or the length exceeds the longest payload the modules at that address send, see
// maxPayload) is skipped at once. A candidate with a plausible header is held until its claimed length has
// arrived, then checked; when its CRC fails, the search starts again at the byte after its head, so the
// frames inside the damaged bytes are found anew and no good frame waits longer than the longest frame of
// the damaged frame's address takes on the line.
//
// Cost: candidates overlap (every plausible header inside damaged bytes is one), so a candidate's CRC is
// not summed over its whole length: it follows from the prefix sums of the bytes read (ZirCrcPrefix), which
// sum each byte once. Held bytes keep their prefix sums until they are read.

#include "device/ZirCrc.h"

#include <QByteArray>
#include <QVector>

#include <functional>

class ZirFrameReader
{
public:
    static constexpr quint8 kHead = 0xA5;
    static constexpr quint8 kFixedByte = 0x20; // byte 2 of every frame
    static constexpr int kHeaderSize = 7;
    static constexpr int kOverhead = 9; // header and CRC
    // Longest frame the length field allows. The longest payload taken from an address is maxPayload.
    static constexpr int kMaxFrameSize = 0xFFFF + kOverhead;
    // Chunks holding at least this many frames and bytes have their CRCs checked on several OpenMP threads.
    static constexpr int kParallelMinFrames = 8;
    static constexpr int kParallelMinBytes = 64 * 1024;

    // One complete frame: a view into the reader's or the caller's bytes, valid only during the call.
    struct Frame
    {
        const char *data = nullptr;
        int size = 0;
        bool crcOk = false;

        quint8 address() const { return quint8(data[1]); }
        quint8 cmd() const { return quint8(data[3]); }
        const char *payload() const { return data + kHeaderSize; }
        int payloadSize() const { return size - kOverhead; }
    };

    struct Counters
    {
        qint64 frames = 0;       // frames with a good CRC
        qint64 crcErrors = 0;    // damaged frames reported (candidates inside a damaged frame are not)
        qint64 bytesSkipped = 0; // bytes that belong to no good frame
        qint64 bytesChecked = 0; // bytes run through the CRC: the reader's work (a byte may count twice: once
                                 // checked in parallel with its frame, once summed into the prefix sums)
    };

    using Sink = std::function<void(const Frame &)>;

    // Takes the next bytes of the stream and hands every frame that they complete to sink, in arrival
    // order: good frames, and each damaged frame once (crcOk false). Bytes of an incomplete frame are kept
    // for the next call.
    void feed(const char *data, int size, const Sink &sink);
    void feed(const QByteArray &chunk, const Sink &sink) { feed(chunk.constData(), chunk.size(), sink); }
    // Drops the bytes of an incomplete frame (a new connection starts a new stream).
    void reset();
    int pendingBytes() const { return m_buffer.size() - m_start; }
    const Counters &counters() const { return m_counters; }

    // CRC-16/MODBUS over all bytes but the last two equals those two bytes (high byte first).
    static bool crcMatches(const char *frame, int size);
    // Longest payload taken from a frame of the given address: the product table's limit of the products
    // at that address, the common limit for an address no product uses.
    static int maxPayload(quint8 address);
    // The header at data (size bytes available) can not start a frame: its fixed byte or its length is
    // impossible. A header that is still incomplete is judged on the bytes present.
    static bool impossibleHeader(const char *data, int size);

private:
    struct Span
    {
        int start;
        int size;
    };

    // Checks and hands over every complete frame of base[begin, end); returns where it stopped: end, or the
    // head of an incomplete frame. The prefix sums are those of base.
    int takeFrames(const char *base, int begin, int end, const Sink &sink);
    bool candidateCrcMatches(const char *base, int start, int size, bool overlapping);

    // Received bytes not yet read, from m_start on: the start of a candidate whose length has not arrived
    // and what came behind it. The bytes before m_start are dropped once they are the larger part.
    QByteArray m_buffer;
    int m_start = 0;
    int m_damagedEnd = 0;   // offset where the last damaged frame ends, relative to the first unread byte
    ZirCrcPrefix m_prefix;  // prefix sums of the bytes being read: m_buffer's, or the caller's chunk's
    Counters m_counters;
    QVector<Span> m_spans;  // working storage of takeFrames, kept to avoid allocating per chunk
    QVector<char> m_crcOk;
};
