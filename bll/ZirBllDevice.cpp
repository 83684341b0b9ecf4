// ZirBll: device operations that are not streams: board information, exposure, trim, baud rate, I2C
// address, module settings and register access.

#include "bll/ZirBll.h"

#include "app/ZirConfig.h"
#include "bll/ZirBllLog.h"
#include "device/ZirCommands.h"
#include "register/RegisterBase.h"
#include "register/ZirRegisterFactory.h"

#include <QDataStream>
#include <QDebug>

#include <cmath>
#include <limits>

namespace {

// Reply lengths requested from the module. Each is passed to its command as the number of bytes to
// read back, and the readers below check the reply against the same number.
constexpr quint16 BoardInfoLength = 100;
constexpr quint16 BoardInfo587Length = 8;
constexpr quint16 Kxm4417BoardInfoLength = 523;
constexpr quint16 Kxm4417SystemSettingLength = 74;

// A big-endian signed 32-bit number from the first four bytes; bytes a short reply lacks read as 0.
qint32 bigEndianInt32(const QByteArray &reply)
{
    // QDataStream reads from a copy of the reply. A reply under four bytes sets the status to
    // ReadPastEnd, so it yields 0 rather than a partial number. Example: 00 01 C2 00 gives 115200.
    QDataStream in(reply);
    in.setByteOrder(QDataStream::BigEndian);
    qint32 value = 0;
    in >> value;
    return in.status() == QDataStream::Ok ? value : 0;
}

// A configured K or B outside the float range cannot be converted (undefined): NaN, which leaves the
// values uncalibrated like any other K or B that is not a finite number.
float configuredFloat(double value)
{
    // fabs of NaN compares false, so a NaN setting also stays NaN. An infinity or 1e39 becomes NaN
    // instead of an undefined conversion.
    return std::fabs(value) <= std::numeric_limits<float>::max() ? float(value)
                                                                 : std::numeric_limits<float>::quiet_NaN();
}

} // namespace

quint8 ZirBll::firstReplyByte(const QByteArray &reply) const
{
    // Cast through quint8 so a byte 0xFF reads as 255, not -1. An empty reply also gives 0, the
    // success status, so callers that test for success check isEmpty first.
    return reply.isEmpty() ? 0 : quint8(reply.at(0));
}

void ZirBll::applyConfiguredKB()
{
    // Only K and B are overwritten; the rest of m_boardInfo (such as the serial number) keeps what
    // the last successful read left.
    m_boardInfo.k = configuredFloat(getSampleParamK());
    m_boardInfo.b = configuredFloat(getSampleParamB());
}

void ZirBll::getBoardInfo()
{
    // zirRecordFromBytes fails for no reply or one too short for the 100-byte block, which takes
    // the configured-K-and-B path at the end.
    const QByteArray reply = sendCommandSync(new ZirGetBoardInfoCommand(m_address, BoardInfoLength));
    if (zirRecordFromBytes(m_boardInfo, reply)) {
        qCDebug(zirBll) << Q_FUNC_INFO << "getBoardInfo success, SN: " << m_boardInfo.serialNumber()
                 << ", param K: " << m_boardInfo.k << ", param B: " << m_boardInfo.b;
        // A product marked to ignore board calibration gets identity values K = 1, B = 0, whatever
        // the module holds.
        if (m_product && m_product->ignoresBoardCalibration) {
            m_boardInfo.k = 1.0f;
            m_boardInfo.b = 0.0f;
            emit sigGetBoardInfo(m_boardInfo);
        } else if (std::isnan(m_boardInfo.k)) {
            applyConfiguredKB();
            emit sigGetSettingParam(m_boardInfo.k, m_boardInfo.b);
        } else {
            emit sigGetBoardInfo(m_boardInfo);
        }
        return;
    }
    // No reply, or one too short to hold the block: the configured K and B.
    applyConfiguredKB();
    qCDebug(zirBll) << Q_FUNC_INFO << "zir get param ack error k:" << m_boardInfo.k << "b:" << m_boardInfo.b
             << "reply size:" << reply.size();
    emit sigGetSettingParam(m_boardInfo.k, m_boardInfo.b);
}

BoardInfo587 ZirBll::get587BoardInfo(bool *ok)
{
    // Cleared first so every early return leaves *ok false.
    if (ok)
        *ok = false;
    const QByteArray reply = sendCommandSync(new ZirGetBoardInfoCommand(m_address, BoardInfo587Length));
    BoardInfo587 info;
    // Fewer than 8 bytes: both floats zero, and m_boardInfo is left untouched.
    if (reply.size() < BoardInfo587Length) {
        qCDebug(zirBll) << Q_FUNC_INFO << "get 587 board info failed, reply size:" << reply.size();
        return info;
    }
    QDataStream in(reply);
    in.setByteOrder(QDataStream::BigEndian);
    // Without single precision QDataStream reads each float as an 8-byte double, and K alone would
    // consume the whole reply.
    in.setFloatingPointPrecision(QDataStream::SinglePrecision);
    in >> info.k >> info.b;
    // Unlike getBoardInfo, the values are taken as they come: no NaN check and no
    // ignoresBoardCalibration override. Other fields of m_boardInfo stay as they were.
    m_boardInfo.k = info.k;
    m_boardInfo.b = info.b;
    qCDebug(zirBll) << Q_FUNC_INFO << "getBoardInfo success, SN: " << m_boardInfo.serialNumber() << ", param K: " << info.k
             << ", param B: " << info.b;
    emit sigGetBoardInfo(m_boardInfo);
    if (ok)
        *ok = true;
    return info;
}

Kxm4417BoardInfo ZirBll::getKxm4417BoardInfo()
{
    const QByteArray reply = sendCommandSync(new ZirGetBoardInfoCommand(m_address, Kxm4417BoardInfoLength));
    if (zirRecordFromBytes(m_kxm4417BoardInfo, reply)) {
        // The heat records' board information is updated only on a successful parse. The member is
        // returned in both cases.
        Zir4417HeatData::setBoardInfo(m_kxm4417BoardInfo);
        qCDebug(zirBll) << Q_FUNC_INFO << "getKxm4417BoardInfo success, SN: " << m_kxm4417BoardInfo.serialNumber()
                 << ", spadMode: " << m_kxm4417BoardInfo.spadMode;
    } else {
        qCDebug(zirBll) << Q_FUNC_INFO << "getKxm4417BoardInfo failed, reply size:" << reply.size();
    }
    return m_kxm4417BoardInfo;
}

bool ZirBll::setBoardInfo(float k, float b)
{
    const QByteArray reply = sendCommandSync(new ZirSetBoardInfoCommand(m_address, k, b));
    // Without a reply the module has not confirmed anything.
    if (!reply.isEmpty() && firstReplyByte(reply) == 0) {
        qCDebug(zirBll) << Q_FUNC_INFO << "set board success";
        return true;
    }
    qCDebug(zirBll) << Q_FUNC_INFO << "set board failed" << (reply.isEmpty() ? "no reply" : "");
    return false;
}

bool ZirBll::setExposureTime(int us)
{
    // Exposure exists only for the LQR8843 register map; any other type returns false without
    // sending.
    if (m_registerType != RegisterTypeLqr8843)
        return false;
    const QByteArray reply = sendCommandSync(new Zir8843SetExposureCommand(us));
    if (reply.isEmpty()) {
        qCDebug(zirBll) << Q_FUNC_INFO << "setExposureTime failed no reply, time: " << us;
        return false;
    }
    if (firstReplyByte(reply) == 0) {
        qCDebug(zirBll) << Q_FUNC_INFO << "setExposureTime success, time: " << us;
        return true;
    }
    qCDebug(zirBll) << Q_FUNC_INFO << "setExposureTime failed, time: " << us;
    return false;
}

int ZirBll::getExposureTime()
{
    if (m_registerType != RegisterTypeLqr8843)
        return -1;
    const QByteArray reply = sendCommandSync(new Zir8843GetExposureCommand());
    if (reply.isEmpty()) {
        qCDebug(zirBll) << Q_FUNC_INFO << "getExposureTime failed no reply";
        return -1;
    }
    // A reply of one to three bytes gives 0 here, not -1.
    return bigEndianInt32(reply);
}

void ZirBll::set2265Trim(int value)
{
    // No reply is awaited, so the outcome of the trim is not known to the caller.
    sendCommand(new Zir2265SetTrimCommand(value));
}

void ZirBll::setSerialBaudRate(int index)
{
    // The index is narrowed to one byte: 256 becomes 0, 257 becomes 1.
    sendCommand(new ZirSetSerialBaudRateCommand(m_address, quint8(index)));
}

int ZirBll::getSerialBaudRate(bool *ok)
{
    const QByteArray reply = sendCommandSync(new ZirGetSerialBaudRateCommand(m_address));
    // Four bytes are needed for the 32-bit rate. A shorter reply is reported as a failure rather
    // than the 0 that bigEndianInt32 would give.
    const bool complete = reply.size() >= 4;
    if (ok)
        *ok = complete;
    if (!complete) {
        qCDebug(zirBll) << Q_FUNC_INFO << "get serial baud rate failed, reply size:" << reply.size();
        return 0;
    }
    return bigEndianInt32(reply);
}

void ZirBll::setI2CAddr(int address)
{
    sendCommand(new ZirSetI2CAddrCommand(m_address, quint8(address)));
}

quint8 ZirBll::getI2CAddr(bool *ok)
{
    const QByteArray reply = sendCommandSync(new ZirGetI2CAddrCommand(m_address));
    // Any reply counts as success; the address is its first byte.
    if (ok)
        *ok = !reply.isEmpty();
    if (reply.isEmpty())
        qCDebug(zirBll) << Q_FUNC_INFO << "get i2c addr failed no reply";
    return firstReplyByte(reply);
}

bool ZirBll::resetSystemSetting()
{
    const QByteArray reply = sendCommandSync(new ZirResetSystemSettingCommand(m_address));
    // Success needs a reply whose status byte is 0; an empty reply is a failure, not status 0.
    if (!reply.isEmpty() && firstReplyByte(reply) == 0) {
        qCDebug(zirBll) << Q_FUNC_INFO << "reset system setting success";
        return true;
    }
    qCDebug(zirBll) << Q_FUNC_INFO << "reset system setting failed" << (reply.isEmpty() ? "no reply" : "");
    return false;
}

QByteArray ZirBll::set4417SystemSetting(kxs1332_par_config record)
{
    // The reply is returned raw; the caller reads the status.
    return sendCommandSync(new Zir4417SetSystemSettingCommand(m_address, record));
}

QByteArray ZirBll::get4417SystemSetting()
{
    return sendCommandSync(new Zir4417GetSystemSettingCommand(m_address, Kxm4417SystemSettingLength));
}

int ZirBll::syncWriteRegister(QString hexText)
{
    const QByteArray reply = sendDataSync(hexText);
    // Set before any return, so a refused write (non-zero status) still counts as a reply.
    m_lastRegisterReplied = !reply.isEmpty();
    if (reply.isEmpty())
        return -1;
    if (firstReplyByte(reply) != 0) {
        qCDebug(zirBll) << Q_FUNC_INFO << "write register failed";
        return -1;
    }
    qCDebug(zirBll) << Q_FUNC_INFO << "write register success";
    return 0;
}

int ZirBll::syncReadRegister(QString hexText, bool *ok)
{
    // Cleared first so every failure path leaves *ok false.
    if (ok)
        *ok = false;
    const QByteArray reply = sendDataSync(hexText);
    m_lastRegisterReplied = !reply.isEmpty();
    // At least a status byte and a width byte are needed before the width can be checked.
    if (reply.size() < 2) {
        qCDebug(zirBll) << Q_FUNC_INFO << "read register failed, reply:" << reply.toHex();
        return -1;
    }
    const quint8 status = quint8(reply.at(0));
    const int width = quint8(reply.at(1));
    // A failed read (a status other than 0, a width the value can not have, bytes missing) is no value.
    if (status != 0 || (width != 1 && width != 2 && width != 4) || reply.size() < 2 + width) {
        qCDebug(zirBll) << Q_FUNC_INFO << "read register failed, status:" << status << "width:" << width
                 << "reply:" << reply.toHex();
        return -1;
    }
    quint32 value = 0;
    // The value bytes are little-endian, unlike bigEndianInt32. Example: width 2 with bytes 34 12
    // gives 0x1234 = 4660.
    for (int i = 0; i < width; ++i)
        value |= quint32(quint8(reply.at(2 + i))) << (8 * i);
    if (ok)
        *ok = true;
    // Widths 1 and 2 are zero-extended. Width 4 is read as signed, so FF FF FF FF returns -1 with
    // *ok true, which is why callers need *ok.
    if (width == 1)
        return int(quint8(value));
    if (width == 2)
        return int(quint16(value));
    return int(qint32(value));
}

QByteArray ZirBll::syncSendReadRegisterReturnByteArray(QString hexText)
{
    qCDebug(zirBll) << Q_FUNC_INFO << "begin read register event loop";
    // The raw reply is returned, and m_lastRegisterReplied is not updated here.
    return sendDataSync(hexText);
}

namespace {

// The register of that name in the current product's map when it lists the field; null otherwise.
RegisterBase *registerWithField(RegisterType type, const QString &reg, const QString &field, bool *found)
{
    // *found reports only whether the register exists. The field must be listed under the combined
    // name, e.g. register "A" and field "b" are looked up as "A.b".
    RegisterBase *r = ZirRegisterFactory::Instance(type)->getRegister(reg);
    *found = r != nullptr;
    if (!r || !r->m_fieldNames.contains(reg + QLatin1Char('.') + field))
        return nullptr;
    return r;
}

QString registerReadCmd(RegisterBase *r)
{
    // The read length is units times bytes per unit; e.g. 2 units of 2 bytes read 4 bytes.
    return r->readCmd(quint16(r->m_address), int(r->m_units) * r->m_unitBytes);
}

} // namespace

int ZirBll::getRegisterFieldValue(QString reg, QString field, bool &ok)
{
    // A missing register and a register without the field both return -1 with ok false. Only the
    // missing register is logged.
    ok = true;
    bool found = false;
    RegisterBase *r = registerWithField(m_registerType, reg, field, &found);
    if (!found)
        qCDebug(zirBll) << Q_FUNC_INFO << "undefine register name:" << reg;
    if (!r) {
        ok = false;
        return -1;
    }
    bool readOk = false;
    const int v = syncReadRegister(registerReadCmd(r), &readOk);
    if (!readOk) {
        ok = false;
        return -1;
    }
    qCDebug(zirBll) << Q_FUNC_INFO << "get filed:" << field << "value:" << v;
    // The whole register value is stored in the register object first, so the field is extracted
    // from it. uint(v) keeps the bits of a negative 4-byte value.
    r->setValue(uint(v));
    return r->getFieldValue(field);
}

bool ZirBll::setRegisterFieldValue(QString reg, QString field, int value)
{
    bool found = false;
    RegisterBase *r = registerWithField(m_registerType, reg, field, &found);
    if (!r)
        return false;
    bool readOk = false;
    // Read-modify-write: the current value is read so the other fields of the register are written
    // back unchanged.
    const int v = syncReadRegister(registerReadCmd(r), &readOk);
    if (!readOk) {
        // Without the register's other fields nothing is written.
        qCDebug(zirBll) << Q_FUNC_INFO << "read field name: " << field << "failed";
        return false;
    }
    r->setValue(uint(v));
    r->setFieldValue(field, value);
    const uint newValue = r->getValue();
    // Two hex digits per byte, zero-padded. Example: 2 units of 2 bytes give 8 digits, so 0x1F is
    // written as 0000001F.
    const int digits = int(r->m_units) * r->m_unitBytes * 2;
    const QString hexData = QStringLiteral("%1").arg(newValue, digits, 16, QLatin1Char('0'));
    const QString text = r->writeCmd(quint16(r->m_address), hexData);
    // syncWriteRegister also records whether the module replied, so a caller can tell a refusal
    // from silence.
    if (syncWriteRegister(text) != 0) {
        qCDebug(zirBll) << Q_FUNC_INFO << "set field name: " << field << "failed" << "value:" << value;
        return false;
    }
    qCDebug(zirBll) << Q_FUNC_INFO << "set field name: " << field << "success" << "value:" << value;
    return true;
}
