/*
 * Builds the request frames sent to the devices. ZirAbsCommand keeps the header fields, the
 * payload and the encoded frame. Each subclass fills address, code and payload (or a length) in
 * its constructor and encodes them through encodeCmd or encodeCmdNoData. The communication thread
 * sends getFrame() unchanged through the serial transport. It uses getCmd() to reload its stream
 * configuration for stream starts and to match the reply of a synchronous request, and it puts
 * getRemark() into its send-error and refusal lines. markSent, checkTimeout and getState keep a
 * deadline of their own for each command.
 */
#pragma once

// Request commands. Each subclass sets address, command code and payload in its constructor and encodes
// the frame there: 0xA5, address, 0x20, code, 0x00, big-endian length, payload, CRC-16/MODBUS high byte
// first. Commands are created without a parent and handed to the communication thread by pointer; it
// deletes them after sending (or after the reply wait).

#include "device/ZirDeviceRecords.h"

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>

class ZirAbsCommand : public QObject
{
    Q_OBJECT
public:
    ZirAbsCommand();
    ~ZirAbsCommand() override;

    // The bytes the communication thread hands to the transport unchanged; a send that writes
    // fewer than one byte is reported with getRemark().
    QByteArray getFrame() const;
    QString getRemark() const;
    // Frame byte 3. The thread matches a synchronous reply by this code alone, not by address.
    // Codes 0x01, 0x07, 0x08 and 0x09 make it reload the stream configuration before the frame is
    // sent.
    quint8 getCmd() const;

    // Per-command time-out bookkeeping: markSent sets the deadline 5000 ms ahead and the state to 1.
    void markSent();
    int checkTimeout() const; // 2 when waiting and past the deadline, else 0
    // 0 until markSent, 1 after it; checkTimeout can report 2 only while the command is waiting.
    int getState() const;

protected:
    // Length = payload size; frame = header, payload, CRC.
    void encodeCmd();
    // Length as set by the subclass (the expected reply length); no payload is written.
    void encodeCmdNoData();

    // Label of the command in the thread's error text: after the timestamp it is followed by
    // ":send error" when nothing was written.
    QString m_remark;
    // m_head, m_fixed1 and m_fixed2 default to the constant bytes 0xA5, 0x20 and 0x00 that open
    // every frame.
    quint8 m_head = 0xA5;
    // On receive, the reply's address picks the decoder family: 2, 3, and 4, 6 or 7 are handled,
    // and any other address is logged as not handled.
    quint8 m_address = 0;
    quint8 m_fixed1 = 0x20;
    quint8 m_cmd = 0;
    quint8 m_fixed2 = 0x00;
    // Written big-endian into frame bytes 5 and 6. encodeCmd replaces it with m_data's size;
    // encodeCmdNoData writes it as it stands, so the subclass sets it before calling.
    quint16 m_len = 0;
    QByteArray m_data;
    QByteArray m_frame;
    qint64 m_sentTime = 0;
    // Example: markSent at 10000 ms sets this to 15000, so checkTimeout returns 0 at 14000 and 2
    // at 15001 while the state is still 1.
    qint64 m_deadline = 0;
    int m_state = 0;
};

// Lets ZirAbsCommand pointers travel in QVariant and queued signal or slot arguments; the
// communication thread's constructor also registers the name "ZirAbsCommand*".
Q_DECLARE_METATYPE(ZirAbsCommand *)

class ZirQueryVersionCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    explicit ZirQueryVersionCommand(quint8 address);
};

class ZirStartStreamLineCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    explicit ZirStartStreamLineCommand(quint8 address);
};

class Zir4417StartStreamLineCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    Zir4417StartStreamLineCommand(quint8 address, quint8 spadMode, quint16 mask);
};

class ZirStartStreamHistogramCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    explicit ZirStartStreamHistogramCommand(quint8 address);
};

class Zir4417StartStreamHistogramCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    Zir4417StartStreamHistogramCommand(quint8 address, int spadMode);
};

class Zir4417StartStreamHistHeatCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    explicit Zir4417StartStreamHistHeatCommand(quint8 address);
};

class ZirStartStreamHeatCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    explicit ZirStartStreamHeatCommand(quint8 address);
};

class Zir4417StartStreamHeatCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    Zir4417StartStreamHeatCommand(quint8 address, quint8 spadMode, quint16 mask);
};

class ZirStopStreamCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    explicit ZirStopStreamCommand(quint8 address);
};

class ZirWriteRegisterCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    explicit ZirWriteRegisterCommand(quint8 address);
};

class ZirReadRegisterCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    explicit ZirReadRegisterCommand(quint8 address);
};

class ZirSetBoardInfoCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    ZirSetBoardInfoCommand(quint8 address, float k, float b);
};

class ZirGetBoardInfoCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    ZirGetBoardInfoCommand(quint8 address, quint16 replyLength);
};

class Zir8843SetExposureCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    explicit Zir8843SetExposureCommand(qint32 exposure);
};

class Zir8843GetExposureCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    Zir8843GetExposureCommand();
};

class ZirSetModeCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    ZirSetModeCommand(quint8 address, quint8 mode);
};

class ZirReadyFirmwareUpdateCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    explicit ZirReadyFirmwareUpdateCommand(quint8 address);
};

class ZirFirmwareUpdateCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    ZirFirmwareUpdateCommand(quint8 address, quint8 packetIndex, quint8 lastIndex, QByteArray packet);
};

class Zir2265SetTrimCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    explicit Zir2265SetTrimCommand(int trim);
};

class Zir2265SetSystemSettingCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    explicit Zir2265SetSystemSettingCommand(const kxs1307_par_config &record);
};

class Zir2265GetSystemSettingCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    explicit Zir2265GetSystemSettingCommand(quint16 replyLength);
};

class Zir1312SetSystemSettingCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    explicit Zir1312SetSystemSettingCommand(const kxs1312_par_config &record);
};

class Zir1312GetSystemSettingCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    explicit Zir1312GetSystemSettingCommand(quint16 replyLength);
};

class ZirSetSerialBaudRateCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    ZirSetSerialBaudRateCommand(quint8 address, quint8 baudIndex);
};

class ZirGetSerialBaudRateCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    explicit ZirGetSerialBaudRateCommand(quint8 address);
};

class ZirSetI2CAddrCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    ZirSetI2CAddrCommand(quint8 address, quint8 i2cAddress);
};

class ZirGetI2CAddrCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    explicit ZirGetI2CAddrCommand(quint8 address);
};

class ZirResetSystemSettingCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    explicit ZirResetSystemSettingCommand(quint8 address);
};

class Zir4417SetSystemSettingCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    Zir4417SetSystemSettingCommand(quint8 address, const kxs1332_par_config &record);
};

class Zir4417GetSystemSettingCommand : public ZirAbsCommand
{
    Q_OBJECT
public:
    Zir4417GetSystemSettingCommand(quint8 address, quint16 replyLength);
};
