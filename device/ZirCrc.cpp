#include "device/ZirCrc.h"

#include "app/ZirUtils.h"

namespace {

// The Modbus serial-line CRC tables, generated from the polynomial once instead of typed out, and the
// derived tables that fold eight bytes per step (slicing by 8) for long inputs such as received frames.
struct ModbusTables
{
    quint8 hi[256];
    quint8 lo[256];
    quint16 slice[8][256]; // slice[k][b]: the CRC contribution of byte b followed by k zero bytes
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
    }
};

const ModbusTables &modbusTables()
{
    static const ModbusTables tables;
    return tables;
}

} // namespace

quint16 crc16ModbusTable(const quint8 *data, quint16 length)
{
    const ModbusTables &t = modbusTables();
    // The register pair as one number: crc = lo * 256 + hi.
    quint16 crc = 0xFFFF;
    int n = length;
    const quint8 *p = data;
    for (; n >= 8; n -= 8, p += 8) {
        const quint16 x = quint16(crc ^ (p[0] | (p[1] << 8)));
        crc = quint16(t.slice[7][x & 0xFF] ^ t.slice[6][x >> 8] ^ t.slice[5][p[2]] ^ t.slice[4][p[3]]
                      ^ t.slice[3][p[4]] ^ t.slice[2][p[5]] ^ t.slice[1][p[6]] ^ t.slice[0][p[7]]);
    }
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
