/*
 * Builds the request frames sent to the modules. Each command's constructor fills the address,
 * command code and payload, then calls one of two encoders that write m_frame once. encodeCmd
 * writes a big-endian header whose length field is the payload size, then the payload, then a
 * CRC-16/Modbus (initial value 0xFFFF) over everything before it. encodeCmdNoData writes the
 * header with a length the constructor preset, and no payload. markSent and checkTimeout then
 * track one send against a five-second deadline.
 */
#include "device/ZirCommands.h"

#include "app/ZirUtils.h"

#include <QDataStream>
#include <QDateTime>
#include <QDebug>

namespace {

// Sets big-endian order and returns the same stream, so the order and the first field fit in one
// chained expression; every multi-byte field below relies on it.
QDataStream &bigEndian(QDataStream &stream)
{
    stream.setByteOrder(QDataStream::BigEndian);
    return stream;
}

} // namespace

ZirAbsCommand::ZirAbsCommand() = default;

ZirAbsCommand::~ZirAbsCommand() = default;

QByteArray ZirAbsCommand::getFrame() const
{
    return m_frame;
}

QString ZirAbsCommand::getRemark() const
{
    return m_remark;
}

quint8 ZirAbsCommand::getCmd() const
{
    return m_cmd;
}

// The deadline comes from the same clock reading as m_sentTime, so it is always exactly 5000 ms
// after it.
void ZirAbsCommand::markSent()
{
    m_sentTime = QDateTime::currentMSecsSinceEpoch();
    m_deadline = m_sentTime + 5000;
    m_state = 1;
}

// Gives 2 only while the state is the 1 set by markSent and the clock has passed the deadline,
// otherwise 0; being const, it never changes m_state.
int ZirAbsCommand::checkTimeout() const
{
    return (m_state == 1 && QDateTime::currentMSecsSinceEpoch() > m_deadline) ? 2 : 0;
}

int ZirAbsCommand::getState() const
{
    return m_state;
}

// m_frame is not cleared first and the stream appends, so each command must call this exactly
// once, after m_data is complete.
void ZirAbsCommand::encodeCmd()
{
    // The length field is always the payload size; any m_len a constructor set is overwritten. For
    // example, a 4417 start-stream command gets 3 here.
    m_len = quint16(m_data.size());
    {
        // The block ends the stream before m_frame is appended to directly.
        QDataStream out(&m_frame, QIODevice::WriteOnly | QIODevice::Append);
        bigEndian(out) << m_head << m_address << m_fixed1 << m_cmd << m_fixed2 << m_len;
    }
    m_frame.append(m_data);
    // The CRC covers the header and the payload. Its two bytes are then appended high byte first.
    const quint16 crc = crc16Modbus(m_frame, 0xFFFF);
    m_frame.append(char(crc >> 8));
    m_frame.append(char(crc & 0xFF));
    qDebug() << Q_FUNC_INFO << "encode cmd:" << m_frame.toHex() << "remark:" << m_remark;
}

// The frame is cleared and rebuilt, and the length field carries whatever the constructor put into
// m_len. For the get commands that is a reply length, not a payload size.
void ZirAbsCommand::encodeCmdNoData()
{
    m_frame.clear();
    QDataStream out(&m_frame, QIODevice::WriteOnly);
    bigEndian(out) << m_head << m_address << m_fixed1 << m_cmd << m_fixed2 << m_len;
    // The CRC covers the header alone and is written through the same big-endian stream.
    out << crc16Modbus(m_frame, 0xFFFF);
    qDebug() << Q_FUNC_INFO << "encode no data cmd:" << m_frame.toHex() << "remark:" << m_remark;
}

ZirQueryVersionCommand::ZirQueryVersionCommand(quint8 address)
{
    m_address = address;
    m_cmd = 0x0A;
    m_remark = QStringLiteral("query version command");
    encodeCmd();
}

ZirStartStreamLineCommand::ZirStartStreamLineCommand(quint8 address)
{
    m_address = address;
    m_cmd = 0x01;
    m_remark = QStringLiteral("start stream line command");
    encodeCmd();
}

Zir4417StartStreamLineCommand::Zir4417StartStreamLineCommand(quint8 address, quint8 spadMode, quint16 mask)
{
    m_address = address;
    m_cmd = 0x01;
    // The payload is the spad mode byte, then the mask in big-endian order. For example, mode 9
    // with mask 0x8800 gives 09 88 00.
    QDataStream out(&m_data, QIODevice::WriteOnly);
    bigEndian(out) << spadMode << mask;
    m_remark = QStringLiteral("4417 start stream line command");
    encodeCmd();
}

ZirStartStreamHistogramCommand::ZirStartStreamHistogramCommand(quint8 address)
{
    m_address = address;
    m_cmd = 0x07;
    m_remark = QStringLiteral("start stream histogram command");
    encodeCmd();
}

Zir4417StartStreamHistogramCommand::Zir4417StartStreamHistogramCommand(quint8 address, int spadMode)
{
    m_address = address;
    m_cmd = 0x07;
    QDataStream out(&m_data, QIODevice::WriteOnly);
    // Only the low byte of the spad mode is sent, so 0x109 goes out as 09.
    bigEndian(out) << quint8(spadMode & 0xFF);
    m_remark = QStringLiteral("4417 start stream histogram command");
    encodeCmd();
}

Zir4417StartStreamHistHeatCommand::Zir4417StartStreamHistHeatCommand(quint8 address)
{
    m_address = address;
    m_cmd = 0x08;
    m_remark = QStringLiteral("4417 start stream hist heat command");
    encodeCmd();
}

ZirStartStreamHeatCommand::ZirStartStreamHeatCommand(quint8 address)
{
    m_address = address;
    m_cmd = 0x09;
    m_remark = QStringLiteral("start stream heat command");
    encodeCmd();
}

Zir4417StartStreamHeatCommand::Zir4417StartStreamHeatCommand(quint8 address, quint8 spadMode, quint16 mask)
{
    m_address = address;
    m_cmd = 0x09;
    // Uses the same three-byte payload layout as the 4417 line start, under command 0x09.
    QDataStream out(&m_data, QIODevice::WriteOnly);
    bigEndian(out) << spadMode << mask;
    m_remark = QStringLiteral("4417 start stream heat command spad mode:") + QString::number(spadMode);
    encodeCmd();
}

ZirStopStreamCommand::ZirStopStreamCommand(quint8 address)
{
    m_address = address;
    m_cmd = 0x02;
    m_remark = QStringLiteral("stop stream command");
    encodeCmd();
}

ZirWriteRegisterCommand::ZirWriteRegisterCommand(quint8 address)
{
    m_address = address;
    m_cmd = 0x03;
    m_remark = QStringLiteral("write register command");
    encodeCmd();
}

ZirReadRegisterCommand::ZirReadRegisterCommand(quint8 address)
{
    m_address = address;
    m_cmd = 0x04;
    m_remark = QStringLiteral("read register command");
    encodeCmd();
}

ZirSetBoardInfoCommand::ZirSetBoardInfoCommand(quint8 address, float k, float b)
{
    m_address = address;
    m_cmd = 0x05;
    QDataStream out(&m_data, QIODevice::WriteOnly);
    // Single precision makes each float four big-endian bytes, so the payload is eight bytes: k,
    // then b.
    bigEndian(out).setFloatingPointPrecision(QDataStream::SinglePrecision);
    out << k << b;
    m_remark = QStringLiteral("set board info command");
    encodeCmd();
}

ZirGetBoardInfoCommand::ZirGetBoardInfoCommand(quint8 address, quint16 replyLength)
{
    m_address = address;
    m_cmd = 0x06;
    // Nothing is sent as payload; the length field carries the expected reply length instead,
    // which is why encodeCmdNoData is used.
    m_len = replyLength;
    m_remark = QStringLiteral("get board info command");
    encodeCmdNoData();
}

Zir8843SetExposureCommand::Zir8843SetExposureCommand(qint32 exposure)
{
    // Exposure commands always go to address 2. The payload is the exposure as four big-endian
    // bytes.
    m_address = 2;
    m_cmd = 0x09;
    QDataStream out(&m_data, QIODevice::WriteOnly);
    bigEndian(out) << exposure;
    m_remark = QStringLiteral("set exposure command");
    encodeCmd();
}

Zir8843GetExposureCommand::Zir8843GetExposureCommand()
{
    m_address = 2;
    m_cmd = 0x0B;
    m_remark = QStringLiteral("get exposure command");
    encodeCmd();
}

ZirSetModeCommand::ZirSetModeCommand(quint8 address, quint8 mode)
{
    m_address = address;
    m_cmd = 0x04;
    QDataStream out(&m_data, QIODevice::WriteOnly);
    bigEndian(out) << mode;
    m_remark = QStringLiteral("set mode command");
    encodeCmd();
}

ZirReadyFirmwareUpdateCommand::ZirReadyFirmwareUpdateCommand(quint8 address)
{
    m_address = address;
    m_cmd = 0xF1;
    m_remark = QStringLiteral("ready firmware update command");
    encodeCmd();
}

ZirFirmwareUpdateCommand::ZirFirmwareUpdateCommand(quint8 address, quint8 packetIndex, quint8 lastIndex,
                                                   QByteArray packet)
{
    m_address = address;
    m_cmd = 0xF0;
    // The payload is packetIndex, then lastIndex, then the packet bytes. For example, a 256-byte
    // packet gives a length field of 258.
    QByteArray indexes;
    QDataStream out(&indexes, QIODevice::WriteOnly);
    bigEndian(out) << packetIndex << lastIndex;
    m_data.append(indexes);
    m_data.append(packet);
    m_remark = QStringLiteral("firmware update command");
    encodeCmd();
}

Zir2265SetTrimCommand::Zir2265SetTrimCommand(int trim)
{
    // The 2265 commands use the fixed address 3, and only the low byte of the trim is sent.
    m_address = 3;
    m_cmd = 0x0B;
    QDataStream out(&m_data, QIODevice::WriteOnly);
    bigEndian(out) << quint8(trim & 0xFF);
    m_remark = QStringLiteral("2265 set trim command");
    encodeCmd();
}

Zir2265SetSystemSettingCommand::Zir2265SetSystemSettingCommand(const kxs1307_par_config &record)
{
    m_address = 3;
    m_cmd = 0x0C;
    // The payload is whatever bytes zirRecordBytes gives for the record, and its size becomes the
    // length field.
    m_data = zirRecordBytes(record);
    m_remark = QStringLiteral("2265 set system setting command");
    encodeCmd();
}

Zir2265GetSystemSettingCommand::Zir2265GetSystemSettingCommand(quint16 replyLength)
{
    m_address = 3;
    m_cmd = 0x0D;
    // As with board info, the length field here is the expected reply length.
    m_len = replyLength;
    m_remark = QStringLiteral("2265 get system setting command");
    encodeCmdNoData();
}

Zir1312SetSystemSettingCommand::Zir1312SetSystemSettingCommand(const kxs1312_par_config &record)
{
    m_address = 3;
    m_cmd = 0x0C;
    m_data = zirRecordBytes(record);
    m_remark = QStringLiteral("1312 set system setting command");
    encodeCmd();
}

Zir1312GetSystemSettingCommand::Zir1312GetSystemSettingCommand(quint16 replyLength)
{
    m_address = 3;
    m_cmd = 0x0D;
    m_len = replyLength;
    m_remark = QStringLiteral("1312 get system setting command");
    encodeCmdNoData();
}

ZirSetSerialBaudRateCommand::ZirSetSerialBaudRateCommand(quint8 address, quint8 baudIndex)
{
    m_address = address;
    m_cmd = 0x10;
    // The single payload byte is the index passed in, so the length field is 1.
    m_data.append(char(baudIndex));
    m_remark = QStringLiteral("set serial baudRate command");
    qDebug() << Q_FUNC_INFO << "set serial baudRate idx: " << uint(baudIndex);
    encodeCmd();
}

ZirGetSerialBaudRateCommand::ZirGetSerialBaudRateCommand(quint8 address)
{
    m_address = address;
    m_cmd = 0x11;
    // m_len is set to 0 here because encodeCmdNoData writes it unchanged into the length field.
    m_len = 0;
    m_remark = QStringLiteral("get serial baudRate command");
    encodeCmdNoData();
}

ZirSetI2CAddrCommand::ZirSetI2CAddrCommand(quint8 address, quint8 i2cAddress)
{
    m_address = address;
    m_cmd = 0x12;
    m_data.append(char(i2cAddress));
    m_remark = QStringLiteral("set i2c addr command");
    qDebug() << Q_FUNC_INFO << "set i2c addr : " << uint(i2cAddress);
    encodeCmd();
}

ZirGetI2CAddrCommand::ZirGetI2CAddrCommand(quint8 address)
{
    m_address = address;
    m_cmd = 0x13;
    m_len = 0;
    m_remark = QStringLiteral("get i2c addr command");
    encodeCmdNoData();
}

ZirResetSystemSettingCommand::ZirResetSystemSettingCommand(quint8 address)
{
    m_address = address;
    m_cmd = 0x0E;
    m_remark = QStringLiteral("reset system setting command");
    encodeCmd();
}

Zir4417SetSystemSettingCommand::Zir4417SetSystemSettingCommand(quint8 address, const kxs1332_par_config &record)
{
    // Unlike the 2265 and 1312 setting commands, the 4417 ones take the device address from the
    // caller.
    m_address = address;
    m_cmd = 0x0C;
    m_data = zirRecordBytes(record);
    m_remark = QStringLiteral("4417 set system setting command");
    qDebug() << Q_FUNC_INFO << "4417 set system setting size:" << m_data.size() << "cal num:" << uint(record.cal_num);
    encodeCmd();
}

Zir4417GetSystemSettingCommand::Zir4417GetSystemSettingCommand(quint8 address, quint16 replyLength)
{
    m_address = address;
    m_cmd = 0x0D;
    m_len = replyLength;
    m_remark = QStringLiteral("4417 get system setting command");
    encodeCmdNoData();
}
