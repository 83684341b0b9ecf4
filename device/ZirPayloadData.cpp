/*
 * Decodes received data-frame payloads into value records and formats value lists as text for
 * logs. Each record's initData checks the payload length its layout needs, except the LQR8843
 * histogram, which takes any length, and the LQR8843 line sample, which needs at least ten bytes.
 * It unpacks 16-bit words with zirLe16 or zirBe16 and stores them as doubles. getData hands out
 * the stored values, and toString goes through zirValuesText. The line record keeps its last parse
 * as fields and folds them into m_values only when it is parsed again.
 */
#include "device/ZirPayloadData.h"

#include "device/ZirByteOrder.h"

#include <QDebug>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace {

// Payload sizes the parsers accept: 14 bytes are seven 16-bit words, and 2048 bytes are 4
// histograms of 256 two-byte bins, i.e. 4 * 256 * 2.
constexpr int kLinePayload = 14;
constexpr int kHistogramPayload = 2048;
constexpr int kHistogramBins = 256;
constexpr int kHistogramCount = 4;
// Minimum, not exact: four words and two bytes.
constexpr int k8843LinePayload = 10;

} // namespace

namespace {

// Two characters per number 0..99: the digits of n sit at offsets 2n and 2n+1, so 42 is read from
// offsets 84 and 85.
const char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                           "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                           "8081828384858687888990919293949596979899";

// Always writes two digits, with a leading zero below 10; putDigits relies on that for the low
// pair of 100..9999.
inline QChar *putPair(QChar *p, quint32 n)
{
    p[0] = QLatin1Char(kDigitPairs[2 * n]);
    p[1] = QLatin1Char(kDigitPairs[2 * n + 1]);
    return p + 2;
}

// One or two digits of n < 100.
inline QChar *putSmall(QChar *p, quint32 n)
{
    if (n < 10) {
        *p = QLatin1Char(char('0' + n));
        return p + 1;
    }
    return putPair(p, n);
}

// Decimal digits of n at p; returns the end.
QChar *putDigits(QChar *p, quint32 n)
{
    // Up to four digits come from the pair table: 1234 is putSmall(12) then putPair(34), and 1005
    // is 10 then 05, keeping the inner zero. Larger numbers are built backwards in a ten-character
    // buffer, enough for any quint32.
    if (n < 100)
        return putSmall(p, n);
    if (n < 10000)
        return putPair(putSmall(p, n / 100), n % 100);
    char digits[10];
    int i = 10;
    do {
        digits[--i] = char('0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (i < 10)
        *p++ = QLatin1Char(digits[i++]);
    return p;
}

} // namespace

QString zirValuesText(const QString &prefix, const QVector<double> &values)
{
    // Whole numbers below a million print the same as with 6 significant digits; they are written
    // directly into one text of the final size, since the heat decoder logs every frame's values.
    constexpr int kMaxValueChars = 16; // "-1.23457e+06" and ':' at most
    // The text is allocated at its worst-case size without initialising it, filled through a raw
    // pointer, then truncated to what was written.
    QString text(prefix.size() + values.size() * kMaxValueChars, Qt::Uninitialized);
    QChar *const begin = text.data();
    QChar *p = begin;
    std::copy(prefix.constBegin(), prefix.constEnd(), p);
    p += prefix.size();
    for (double v : values) {
        // The range test keeps the int conversion in range. For example, -42 writes '-' and then
        // the pair 42, while 2.5 or 3e6 fall to the 'g' format and give "2.5" and "3e+06".
        if (v > -1e6 && v < 1e6 && double(int(v)) == v) {
            const int n = int(v);
            if (n < 0)
                *p++ = QLatin1Char('-');
            p = putDigits(p, quint32(n < 0 ? -n : n));
        } else {
            const QByteArray number = QByteArray::number(v, 'g', 6);
            for (const char c : number)
                *p++ = QLatin1Char(c);
        }
        *p++ = QLatin1Char(':');
    }
    text.truncate(int(p - begin));
    return text;
}

QString zirValuesPreview(const QString &prefix, const QVector<double> &values, int shown)
{
    // With the default 16, a 1024-value histogram shows 16 values followed by " ... (1024
    // values)"; mid copies only those first values.
    if (values.size() <= shown)
        return zirValuesText(prefix, values);
    return zirValuesText(prefix, values.mid(0, shown))
        + QStringLiteral(" ... (%1 values)").arg(values.size());
}

bool ZirLineData::initData(const QByteArray &payload)
{
    // A wrong-sized payload leaves the record untouched. After one successful parse getData yields
    // 7 values, and after two it yields 14.
    if (payload.size() != kLinePayload)
        return false;
    if (m_parsed)
        appendFields(m_values); // a parse appends: keep the values of the previous one
    const auto *b = reinterpret_cast<const uchar *>(payload.constData());
    // Word i is little-endian at byte 2i, and the payload starts with sunPeakPos.
    auto word = [b](int i) { return zirLe16(b + 2 * i); };
    m_sunPeakPos = word(0);
    m_sunPeakReflect = word(1);
    m_sunPeakIntensity = word(2);
    m_mainPeakPos = word(3);
    m_mainPeakReflect = word(4);
    m_mainPeakIntensity = word(5);
    m_sunParam = word(6);
    m_parsed = true;
    return true;
}

void ZirLineData::appendFields(QVector<double> &values) const
{
    values.reserve(values.size() + 7);
    values << m_sunPeakPos << m_sunPeakReflect << m_sunPeakIntensity << m_mainPeakPos << m_mainPeakReflect
           << m_mainPeakIntensity << m_sunParam;
}

quint16 ZirLineData::getValue(int index) const
{
    // Indices count from the end of the payload: 0 is the last word and 6 the first. Index 3 is
    // served by the default branch.
    switch (index) {
    case 0: return m_sunParam;
    case 1: return m_mainPeakIntensity;
    case 2: return m_mainPeakReflect;
    case 4: return m_sunPeakIntensity;
    case 5: return m_sunPeakReflect;
    case 6: return m_sunPeakPos;
    default: return m_mainPeakPos;
    }
}

QVector<double> ZirLineData::getData() const
{
    // Before any successful parse m_values is still empty. Otherwise the current seven fields are
    // appended to a copy, so the record itself stays unchanged.
    if (!m_parsed)
        return m_values;
    QVector<double> values = m_values;
    appendFields(values);
    return values;
}

QString ZirLineData::toString() const
{
    // Fields are listed in getValue index order, 0 to 6, and show only the last parse.
    return QStringLiteral("sun param:%1 main peak intensity:%2 main peak reflect:%3 main peak pos:%4"
                          " sun peak intensity:%5 sun peak reflect:%6 sun peak pos:%7")
        .arg(m_sunParam)
        .arg(m_mainPeakIntensity)
        .arg(m_mainPeakReflect)
        .arg(m_mainPeakPos)
        .arg(m_sunPeakIntensity)
        .arg(m_sunPeakReflect)
        .arg(m_sunPeakPos);
}

bool ZirHistogramData::initData(const QByteArray &payload)
{
    if (payload.size() != kHistogramPayload)
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(payload.constData());
    m_values.resize(kHistogramBins * kHistogramCount);
    double *out = m_values.data();
    // Word 4j + k is bin j of histogram k.
    for (int j = 0; j < kHistogramBins; ++j) {
        for (int k = 0; k < kHistogramCount; ++k) {
            // Example: word 5 (bytes 10 and 11) is j 1, k 1 and lands at index 257, bin 1 of the
            // second histogram.
            const int w = 4 * j + k;
            out[kHistogramBins * k + j] = double(zirLe16(bytes + 2 * w));
        }
    }
    return true;
}

QVector<double> ZirHistogramData::getData() const
{
    return m_values;
}

QString ZirHistogramData::toString() const
{
    return zirValuesText(QStringLiteral("his data:"), m_values);
}

bool ZirHeatChartData::initData(const QByteArray &payload)
{
    // With the default 16 x 8, the payload must be exactly 256 bytes, giving 128 values in payload
    // order.
    if (payload.size() != m_width * 2 * m_height)
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(payload.constData());
    const int n = payload.size() / 2;
    m_data.resize(n);
    double *out = m_data.data();
    for (int i = 0; i < n; ++i) {
        const quint16 v = zirLe16(bytes + 2 * i);
        out[i] = v == 0xFFFF ? 0.0 : double(v);
    }
    return true;
}

QVector<double> ZirHeatChartData::getData() const
{
    return m_data;
}

int ZirHeatChartData::getWidth() const
{
    return m_width;
}

int ZirHeatChartData::getHeight() const
{
    return m_height;
}

QString ZirHeatChartData::toString() const
{
    return zirValuesText(QStringLiteral("heat data:"), m_data);
}

void ZirHeatChartData::fillRandom()
{
    // Replaces the data with width * height values from 0 to 9, so the count matches what initData
    // stores; no payload is read.
    m_data.clear();
    for (int x = 0; x < m_width; ++x) {
        for (int y = 0; y < m_height; ++y)
            m_data.append(double(QRandomGenerator::global()->bounded(10)));
    }
}

bool ZirLqr8843HistData::initData(const QByteArray &payload)
{
    // Any length is accepted, including zero, which empties the record; each byte becomes one
    // value from 0 to 255.
    m_values.resize(payload.size());
    double *out = m_values.data();
    const auto *bytes = reinterpret_cast<const uchar *>(payload.constData());
    for (int i = 0; i < payload.size(); ++i)
        out[i] = double(bytes[i]);
    return true;
}

QVector<double> ZirLqr8843HistData::getData() const
{
    return m_values;
}

QString ZirLqr8843HistData::toString() const
{
    return zirValuesText(QStringLiteral("his data:"), m_values);
}

bool ZirLqr8843LineData::init8843LineData(QByteArray payload)
{
    // Bytes after the tenth are ignored. A short payload is logged and leaves the record
    // unchanged.
    if (payload.size() < k8843LinePayload) {
        qDebug() << Q_FUNC_INFO << "8843 data size error";
        return false;
    }
    const auto *b = reinterpret_cast<const uchar *>(payload.constData());
    // Unlike ZirLineData, the words here are big-endian, and bytes 8 and 9 are taken as single
    // values.
    auto word = [b](int i) { return zirBe16(b + 2 * i); };
    m_value0 = word(0);
    m_value1 = word(1);
    m_value2 = word(2);
    m_value3 = word(3);
    m_value4 = b[8];
    m_value5 = b[9];
    // Each successful call appends six more values, so getData returns every sample parsed into
    // this record.
    m_values << m_value0 << m_value1 << m_value2 << m_value3 << m_value4 << m_value5;
    return true;
}

quint16 ZirLqr8843LineData::getLineValue() const
{
    return m_value0;
}

QVector<double> ZirLqr8843LineData::getData() const
{
    return m_values;
}

QString ZirLqr8843LineData::toString() const
{
    // Only value0 is shown.
    return QStringLiteral("value: ") + QString::number(m_value0);
}
