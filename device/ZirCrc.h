#pragma once

#include <QtGlobal>

// CRC-16/MODBUS with initial value 0xFFFF, table-driven (eight bytes per step): the same sum as
// crc16Modbus(data, 0xFFFF), fast enough for every received frame.
quint16 crc16ModbusTable(const quint8 *data, quint16 length);
