/*
 * Default register behaviour: write code "0300", read code "0400", 2-byte words and a 1-byte
 * address. It builds read and write request texts as hex strings. The field operations here return
 * 0 and hold no fields; register classes override them.
 */
#include "register/RegisterBase.h"

#include <QDebug>

namespace {

// v in lower-case hexadecimal, left-padded with '0' to width digits (never cut).
QString hexText(qint64 v, int width)
{
    return QStringLiteral("%1").arg(v, width, 16, QLatin1Char('0'));
}

} // namespace

RegisterBase::RegisterBase()
    : QObject(nullptr)
    , m_writeCode(QStringLiteral("0300"))
    , m_readCode(QStringLiteral("0400"))
    , m_unitBytes(2)
    , m_addrBytes(1)
{
}

RegisterBase::~RegisterBase() = default;

uint RegisterBase::getValue()
{
    return 0;
}

void RegisterBase::setValue(uint value)
{
    Q_UNUSED(value)
}

void RegisterBase::setFieldValue(const QString &field, int value)
{
    Q_UNUSED(field)
    Q_UNUSED(value)
}

int RegisterBase::getFieldValue(const QString &field)
{
    Q_UNUSED(field)
    return 0;
}

quint32 RegisterBase::fieldMask(const QString &field)
{
    Q_UNUSED(field)
    return 0;
}

quint32 RegisterBase::valueMask()
{
    return 0;
}

quint32 RegisterBase::widthMask() const
{
    // Two units of 2 bytes make 32 bits, giving 0xffffffff; one unit gives 0xffff. A full 32-bit
    // width is handled separately because shifting a 32-bit value by 32 is undefined.
    const int bits = m_units * m_unitBytes * 8;
    if (bits <= 0)
        return 0;
    return bits >= 32 ? 0xffffffffu : (quint32(1) << bits) - 1u;
}

QString RegisterBase::readCmd(quint16 address, int byteCount)
{
    // The length field counts the address bytes plus the count byte. With a 1-byte address,
    // reading 4 bytes at 0x12 gives "0400 0002 1204 0000".
    return m_readCode + QLatin1Char(' ') + hexText(m_addrBytes + 1, 4) + QLatin1Char(' ')
        + hexText(address, 2 * m_addrBytes) + hexText(byteCount, 2) + QStringLiteral(" 0000");
}

QString RegisterBase::writeCmd(quint16 address, QString hexData)
{
    hexData.remove(QLatin1Char(' '));
    if (hexData.size() % 2 != 0) {
        qDebug() << Q_FUNC_INFO << "wrong hexData:  " << hexData;
        return QString();
    }
    const int n = hexData.size() / 2;
    // Length counts the address bytes, the count byte and n data bytes.
    QString text = m_writeCode + hexText(m_addrBytes + n + 1, 4) + hexText(address, 2 * m_addrBytes)
        + hexText(n, 2);
    text.reserve(text.size() + hexData.size() + 5);
    // Copies the byte pairs from last to first, which reverses the byte order. With the defaults,
    // address 0x05 and "12 34" give "0300000405023412 0000".
    for (int i = n - 1; i >= 0; --i)
        text += hexData.midRef(2 * i, 2);
    text += QStringLiteral(" 0000");
    return text;
}

QString RegisterBase::writeValueCmd()
{
    // Pads the value to units * unitBytes bytes of hex digits. Padding never cuts, so a wider
    // value keeps all its digits.
    const QString hexData = hexText(getValue(), m_units * m_unitBytes * 2);
    return writeCmd(static_cast<quint16>(m_address), hexData);
}
