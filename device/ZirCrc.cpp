#include "device/ZirCrc.h"

#include "app/ZirUtils.h"

namespace {

// The Modbus serial-line CRC tables, generated from the polynomial once instead of typed out, the derived
// tables that fold eight bytes per step (slicing by 8) for long inputs such as received frames, and the
// tables that run 2^k zero bytes through the register in one step.
struct ModbusTables
{
    static constexpr int kZeroSteps = 31;

    quint8 hi[256];
    quint8 lo[256];
    quint16 slice[8][256]; // slice[k][b]: the CRC contribution of byte b followed by k zero bytes
    // zeros[k][0][b] and zeros[k][1][b]: the register (b) and (b << 8) after 2^k zero bytes. The register
    // is linear in its bits, so any register is the sum of its two bytes' entries.
    quint16 zeros[kZeroSteps][2][256];

    quint16 afterZeros(int k, quint16 crc) const { return quint16(zeros[k][0][crc & 0xFF] ^ zeros[k][1][crc >> 8]); }

    ModbusTables()
    {
        for (int i = 0; i < 256; ++i) {
            // For the register pair (hi, lo) = (0, 0), one byte i gives crc16Modbus({i}, 0).
            const quint16 crc = crc16Modbus(QByteArray(1, char(i)), 0);
            hi[i] = quint8(crc & 0xFF);
            lo[i] = quint8(crc >> 8);
            slice[0][i] = crc;
        }
        for (int k = 1; k < 8; ++k) {
            for (int i = 0; i < 256; ++i) {
                const quint16 prev = slice[k - 1][i];
                slice[k][i] = quint16((prev >> 8) ^ slice[0][prev & 0xFF]);
            }
        }
        // One zero byte: the register shifts a byte down and folds the byte that left.
        for (int i = 0; i < 256; ++i) {
            zeros[0][0][i] = slice[0][i];
            zeros[0][1][i] = quint16(i);
        }
        for (int k = 1; k < kZeroSteps; ++k) {
            for (int i = 0; i < 256; ++i) {
                zeros[k][0][i] = afterZeros(k - 1, afterZeros(k - 1, quint16(i)));
                zeros[k][1][i] = afterZeros(k - 1, afterZeros(k - 1, quint16(i << 8)));
            }
        }
    }
};

const ModbusTables &modbusTables()
{
    static const ModbusTables tables;
    return tables;
}

// The register after the eight bytes at p.
Q_ALWAYS_INLINE quint16 step8(const ModbusTables &t, quint16 crc, const quint8 *p)
{
    const quint16 x = quint16(crc ^ (p[0] | (p[1] << 8)));
    return quint16(t.slice[7][x & 0xFF] ^ t.slice[6][x >> 8] ^ t.slice[5][p[2]] ^ t.slice[4][p[3]]
                   ^ t.slice[3][p[4]] ^ t.slice[2][p[5]] ^ t.slice[1][p[6]] ^ t.slice[0][p[7]]);
}

// The register after data[0, length), starting from crc.
quint16 runCrc(quint16 crc, const quint8 *data, int length)
{
    const ModbusTables &t = modbusTables();
    // The register pair as one number: crc = lo * 256 + hi.
    int n = length;
    const quint8 *p = data;
    for (; n >= 8; n -= 8, p += 8)
        crc = step8(t, crc, p);
    if (n >= 4) {
        const quint16 x = quint16(crc ^ (p[0] | (p[1] << 8)));
        crc = quint16(t.slice[3][x & 0xFF] ^ t.slice[2][x >> 8] ^ t.slice[1][p[2]] ^ t.slice[0][p[3]]);
        n -= 4;
        p += 4;
    }
    quint8 hi = quint8(crc & 0xFF);
    quint8 lo = quint8(crc >> 8);
    for (; n > 0; --n, ++p) {
        const quint8 i = hi ^ *p;
        hi = lo ^ t.hi[i];
        lo = t.lo[i];
    }
    return quint16(lo * 256 + hi);
}

} // namespace

quint16 crc16ModbusTable(const quint8 *data, int length)
{
    return runCrc(0xFFFF, data, length);
}

quint16 crc16ModbusZeros(quint16 crc, int zeros)
{
    const ModbusTables &t = modbusTables();
    for (int k = 0; zeros > 0; ++k, zeros >>= 1) {
        if (zeros & 1)
            crc = t.afterZeros(k, crc);
    }
    return crc;
}

quint16 ZirCrcPrefix::prefix(const quint8 *data, int at)
{
    const int point = at >> 3;
    if (m_points.isEmpty())
        m_points.append(0);
    const int known = m_points.size();
    if (known <= point) {
        const ModbusTables &t = modbusTables();
        m_points.resize(point + 1);
        quint16 *points = m_points.data();
        quint16 crc = points[known - 1];
        const quint8 *p = data + 8 * (known - 1);
        for (int j = known; j <= point; ++j, p += 8) {
            crc = step8(t, crc, p);
            points[j] = crc;
        }
        m_summed += 8 * qint64(point + 1 - known);
    }
    const int rest = at & 7;
    return rest == 0 ? m_points.at(point) : runCrc(m_points.at(point), data + 8 * point, rest);
}

quint16 ZirCrcPrefix::span(const quint8 *data, int a, int b)
{
    const quint16 end = prefix(data, b);
    return quint16(end ^ crc16ModbusZeros(quint16(prefix(data, a) ^ 0xFFFF), b - a));
}
