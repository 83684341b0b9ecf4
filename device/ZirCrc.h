#pragma once

#include <QVector>
#include <QtGlobal>

// CRC-16/MODBUS with initial value 0xFFFF, table-driven (eight bytes per step): the same sum as
// crc16Modbus(data, 0xFFFF), fast enough for every received frame.
quint16 crc16ModbusTable(const quint8 *data, int length);

// The register of CRC-16/MODBUS after `zeros` more zero bytes: crc16Modbus(QByteArray(zeros, 0), crc), in
// O(log zeros) table steps.
quint16 crc16ModbusZeros(quint16 crc, int zeros);

// CRC-16/MODBUS (initial value 0xFFFF) of any span of one byte array, from the sums of its prefixes: the sum
// is linear, so the CRC of [a, b) follows from the prefix sums at a and b and b - a zero bytes, the way zlib
// combines CRC-32s. Each byte of the array goes through the CRC once, when a span first reaches it; a span
// then costs a few table steps whatever its length. The prefix sums are kept for every eighth byte.
class ZirCrcPrefix
{
public:
    // Forgets the prefix sums: the next span is over another array, or the array changed before its end.
    void reset() { m_points.clear(); }
    // CRC of data[a, b) (0 <= a <= b); data must be the array of the earlier calls since the last reset, or
    // one that starts with the same bytes up to the furthest span end so far.
    quint16 span(const quint8 *data, int a, int b);
    // Bytes summed into the prefix sums since the object was made. A span also steps over up to 7 bytes at
    // each of its ends and takes up to one table step per bit of its length.
    qint64 bytesSummed() const { return m_summed; }

private:
    quint16 prefix(const quint8 *data, int at);

    QVector<quint16> m_points; // m_points[j]: the register after data[0, 8j) from 0
    qint64 m_summed = 0;
};
