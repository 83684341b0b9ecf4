#pragma once

// The simulated module's own frame codec, written from the wire format independently of the product code:
// 0xA5, address, 0x20, command code, 0x00, big-endian length, payload, CRC-16/MODBUS (high byte first).
// Also builders for the payloads of every data-frame kind.

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

namespace zirsim {

// CRC-16/MODBUS (reflected polynomial 0xA001), initial value 0xFFFF, table-driven.
quint16 crc16(const QByteArray &data);

// A complete frame with the payload's size in the length field.
QByteArray frame(quint8 address, quint8 cmd, const QByteArray &payload);
// A 9-byte frame without payload whose length field holds `length` (requests that expect a reply size).
QByteArray frameNoData(quint8 address, quint8 cmd, quint16 length);

// n address-3 line frames (values 0 .. n - 1), each with a wrong CRC.
QByteArray badCrcLineFrames(int n);

// Request commands that carry no payload whatever their length field says.
bool isNoDataRequest(quint8 cmd);

// One request as received by the module.
struct Request
{
    quint8 address = 0;
    quint8 cmd = 0;
    quint16 length = 0;
    QByteArray payload;
    QByteArray raw;     // the whole frame as received
    bool crcOk = false; // computed CRC matches (register frames carry 0x0000 and count as good)
};

// Payload builders (little-endian unless told otherwise).
// Address-3 line sample: seven words sunPeakPos .. sunParam.
QByteArray linePayload(quint16 mainPeakPos, quint16 seed = 0);
// KXS1304M sub-frame: index byte, then a line payload.
QByteArray line1304Payload(quint8 index, quint16 mainPeakPos);
// Address-3 histogram: 1024 words, word 4j + k = bin j of histogram k; bin value = base + 4j + k.
QByteArray histogramPayload(quint16 base = 0);
// Address-3 heat map: 128 words, value i = base + i.
QByteArray heatPayload(quint16 base = 0);
// LQR8843 line sample: four big-endian words and two bytes.
QByteArray lqr8843LinePayload(quint16 distance);
// LQR8843 histogram: one byte per bin.
QByteArray lqr8843HistPayload(int bins, quint8 base = 0);
// KXM4417 line: `count` pairs (value, fraction word with the nibble at bits 8-11).
QByteArray kxm4417LinePayload(const QVector<quint16> &values, quint8 fractionNibble = 0);
// KXM4417 heat frame: mode byte, then one record of `typesPerRecord` words per cell of a rows x cols grid;
// the last word of each record is the position word (row << 12 | col << 4 | fraction << 8).
QByteArray kxm4417HeatPayload(quint8 mode, int rows, int cols, int typesPerRecord, quint16 base = 0);
// KXM4417 histogram-with-heat frame: 383 bins, then 16 zone records when withHeat (first at row, col).
QByteArray kxm4417HistHeatPayload(bool withHeat, int firstRow = 0, int firstCol = 0, quint16 base = 0);
// KXM4417-587 histogram sequence: `frames` frames of `binsPerFrame` bins, orders 0..frames-1; bin value =
// running bin index + base.
QVector<QByteArray> hist587Sequence(int frames, int binsPerFrame, quint16 base = 0);

} // namespace zirsim
