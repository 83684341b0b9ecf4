/*
 * Builds the bytes a simulated module receives or sends: a seven-byte header (start byte, address,
 * a fixed byte, command, a zero byte, big-endian length), then the payload, then a CRC over all of
 * that, high byte first. The payload builders fill each data kind with values derived from a base
 * or seed and the word's position, so a test can check which word the product decoded into which
 * field.
 */
#include "tests/support/ZirSimFrames.h"

namespace zirsim {

namespace {

// Entry i is byte i run through eight reflected shift rounds with 0xA001, so crc16 can then
// consume one data byte per lookup instead of eight bit steps.
struct CrcTable
{
    quint16 t[256];
    CrcTable()
    {
        for (int i = 0; i < 256; ++i) {
            quint16 c = quint16(i);
            for (int b = 0; b < 8; ++b)
                c = (c & 1) ? quint16((c >> 1) ^ 0xA001) : quint16(c >> 1);
            t[i] = c;
        }
    }
};

void putLe16(QByteArray &out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void putBe16(QByteArray &out, quint16 v)
{
    out.append(char(v >> 8));
    out.append(char(v & 0xFF));
}

QByteArray header(quint8 address, quint8 cmd, quint16 length)
{
    QByteArray h;
    h.append(char(0xA5));
    h.append(char(address));
    h.append(char(0x20));
    h.append(char(cmd));
    h.append(char(0x00));
    putBe16(h, length);
    return h;
}

} // namespace

quint16 crc16(const QByteArray &data)
{
    // Built once, on the first call; C++ makes the initialisation of a function-local static
    // thread-safe.
    static const CrcTable table;
    quint16 crc = 0xFFFF;
    for (char c : data)
        crc = quint16((crc >> 8) ^ table.t[(crc ^ quint8(c)) & 0xFF]);
    return crc;
}

QByteArray frame(quint8 address, quint8 cmd, const QByteArray &payload)
{
    // The CRC is taken over header and payload together and appended last.
    QByteArray f = header(address, cmd, quint16(payload.size())) + payload;
    putBe16(f, crc16(f));
    return f;
}

QByteArray frameNoData(quint8 address, quint8 cmd, quint16 length)
{
    QByteArray f = header(address, cmd, length);
    putBe16(f, crc16(f));
    return f;
}

QByteArray badCrcLineFrames(int n)
{
    QByteArray bytes;
    for (int i = 0; i < n; ++i) {
        QByteArray f = frame(3, 0x01, linePayload(quint16(i)));
        // Flipping one bit of the CRC's last byte guarantees a mismatch while leaving the header
        // and payload intact, so a receiver gets as far as the CRC check.
        f[f.size() - 1] = char(f.at(f.size() - 1) ^ 0x40);
        bytes += f;
    }
    return bytes;
}

bool isNoDataRequest(quint8 cmd)
{
    return cmd == 0x06 || cmd == 0x0D || cmd == 0x11 || cmd == 0x13;
}

QByteArray linePayload(quint16 mainPeakPos, quint16 seed)
{
    QByteArray p;
    // Every word but mainPeakPos is seed plus its place in the record: with seed 10 the words read
    // 11, 12, 13, mainPeakPos, 15, 16, 17.
    putLe16(p, quint16(seed + 1)); // sunPeakPos
    putLe16(p, quint16(seed + 2)); // sunPeakReflect
    putLe16(p, quint16(seed + 3)); // sunPeakIntensity
    putLe16(p, mainPeakPos);
    putLe16(p, quint16(seed + 5)); // mainPeakReflect
    putLe16(p, quint16(seed + 6)); // mainPeakIntensity
    putLe16(p, quint16(seed + 7)); // sunParam
    return p;
}

QByteArray line1304Payload(quint8 index, quint16 mainPeakPos)
{
    return QByteArray(1, char(index)) + linePayload(mainPeakPos);
}

QByteArray histogramPayload(quint16 base)
{
    QByteArray p;
    p.reserve(2048);
    // Word w holds base + w, which is base + 4j + k for bin j of histogram k.
    for (int w = 0; w < 1024; ++w)
        putLe16(p, quint16(base + w));
    return p;
}

QByteArray heatPayload(quint16 base)
{
    QByteArray p;
    for (int i = 0; i < 128; ++i)
        putLe16(p, quint16(base + i));
    return p;
}

QByteArray lqr8843LinePayload(quint16 distance)
{
    QByteArray p;
    putBe16(p, distance);
    putBe16(p, 1);
    putBe16(p, 2);
    putBe16(p, 3);
    p.append(char(5));
    p.append(char(6));
    return p;
}

QByteArray lqr8843HistPayload(int bins, quint8 base)
{
    QByteArray p;
    for (int i = 0; i < bins; ++i)
        p.append(char(quint8(base + i)));
    return p;
}

QByteArray kxm4417LinePayload(const QVector<quint16> &values, quint8 fractionNibble)
{
    QByteArray p;
    for (quint16 v : values) {
        putLe16(p, v);
        // Only the nibble's low four bits are kept, moved to bits 8-11: nibble 0x3 gives the
        // fraction word 0x0300.
        putLe16(p, quint16((fractionNibble & 0x0F) << 8));
    }
    return p;
}

QByteArray kxm4417HeatPayload(quint8 mode, int rows, int cols, int typesPerRecord, quint16 base)
{
    QByteArray p(1, char(mode));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            // Data word t of cell (r, c) is base + (r * cols + c) * 10 + t: with cols 4, cell (1,
            // 2) is index 6, so its words start at base + 60.
            for (int t = 0; t < typesPerRecord - 1; ++t)
                putLe16(p, quint16(base + (r * cols + c) * 10 + t));
            putLe16(p, quint16((r << 12) | (c << 4)));
        }
    }
    return p;
}

QByteArray kxm4417HistHeatPayload(bool withHeat, int firstRow, int firstCol, quint16 base)
{
    QByteArray p;
    for (int i = 0; i < 383; ++i)
        putLe16(p, quint16(base + i));
    if (withHeat) {
        for (int r = 0; r < 16; ++r) {
            // Zones run on from (firstRow, firstCol) in an eight-wide grid: firstRow 1, firstCol 6
            // gives cells 14, 15, 16, so the third zone's position word says row 2, col 0.
            const int cell = firstRow * 8 + firstCol + r;
            for (int w = 0; w < 7; ++w)
                putLe16(p, quint16(base + r * 8 + w));
            putLe16(p, quint16((((cell / 8) % 8) << 12) | ((cell % 8) << 4)));
        }
    }
    return p;
}

QVector<QByteArray> hist587Sequence(int frames, int binsPerFrame, quint16 base)
{
    QVector<QByteArray> out;
    int bin = 0;
    for (int f = 0; f < frames; ++f) {
        QByteArray p;
        // Each frame opens with its order number f; bin values keep counting across frames, so
        // with two bins per frame frame 1 holds base + 2 and base + 3.
        putLe16(p, quint16(f));
        for (int i = 0; i < binsPerFrame; ++i)
            putLe16(p, quint16(base + bin++));
        out.append(p);
    }
    return out;
}

} // namespace zirsim
