/*
 * Small standalone helpers: hex text parsing and spacing, the Modbus CRC, sample statistics,
 * decade rounding, waiting, folder creation, and zip packing and unpacking. They share no state.
 * unzipToDir reads the archive through zirReadFileBounded and ZirZipReader. It checks every entry
 * with extractionTarget before it writes any file.
 */
#include "app/ZirUtils.h"

#include "app/ZirZipReader.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <private/qzipwriter_p.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <new>

// Only the low byte counts, and any non-hex character counts as 0: 'a' gives 10, 'G' gives 0.
int hexCharValue(unsigned ch)
{
    ch &= 0xFF;
    if (ch >= '0' && ch <= '9')
        return int(ch - '0');
    if (ch >= 'A' && ch <= 'F')
        return int(ch - 'A' + 10);
    if (ch >= 'a' && ch <= 'f')
        return int(ch - 'a' + 10);
    return 0;
}

QString hexToDecimalString(const QString &hex)
{
    quint32 v = 0; // wraps modulo 2^32
    // Characters above 0xFF count as 0, so their low byte cannot alias a hex digit. "1G" gives
    // "16", and "FFFFFFFF" wraps through qint32 to "-1".
    for (const QChar c : hex) {
        const unsigned code = c.unicode();
        v = v * 16 + quint32(code > 0xFF ? 0 : hexCharValue(code));
    }
    return QString::number(qint32(v), 10);
}

// Accepts an optional "0x" or "0X" prefix and surrounding blanks. "0x1F" sets 31, while "0x",
// "12z" or nine significant digits return false and leave *value untouched.
bool parseHexNumber(const QString &text, quint32 *value)
{
    QString digits = text.trimmed();
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits.remove(0, 2);
    if (digits.isEmpty())
        return false;
    quint64 v = 0;
    for (const QChar c : digits) {
        const ushort code = c.unicode();
        const bool isHex = (code >= '0' && code <= '9') || (code >= 'a' && code <= 'f') || (code >= 'A' && code <= 'F');
        if (!isHex)
            return false;
        v = v * 16 + quint64(hexCharValue(code));
        // Checked after every digit, so v never exceeds 0xFFFFFFFF times 16 before the test.
        // Leading zeros therefore do no harm.
        if (v > 0xFFFFFFFFull)
            return false;
    }
    if (value)
        *value = quint32(v);
    return true;
}

// Pairs are counted from the right: "ABCD" becomes "AB CD" and "ABCDE" becomes "A BC DE". Two
// characters or fewer come back unchanged.
QString spaceHexPairs(QString text)
{
    int k = text.size();
    while (k > 2) {
        k -= 2;
        text.insert(k, QLatin1Char(' '));
    }
    return text;
}

// Bitwise reflected CRC-16 with polynomial 0xA001. The byte 0x01 with initial 0xFFFF gives 0x807E
// after eight shifts.
quint16 crc16Modbus(const QByteArray &data, quint16 initial)
{
    quint16 crc = initial;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

// Appends to out without clearing it, so earlier contents count in n. Values equal to dropValue
// are left out.
void trimSamples(const QVector<double> &in, QVector<double> &out, int dropValue, float ratio)
{
    for (double v : in) {
        if (v != double(dropValue))
            out.append(v);
    }
    const int n = out.size();
    const long double f = std::trunc((long double)n * (long double)ratio);
    // Example: n=10 and ratio 0.1 give f=1, so the smallest and largest values go and 8 remain. A
    // ratio of 0.5 gives 2f=10, and out stays unsorted and untrimmed.
    if (2 * f >= n || f <= 0)
        return;
    // NaN sorts after every number, so the order is total and the trim is deterministic.
    std::sort(out.begin(), out.end(), [](double a, double b) {
        if (std::isnan(a))
            return false;
        if (std::isnan(b))
            return true;
        return a < b;
    });
    const int cut = int(f);
    // The top is cut first; both cuts use the original n, so the order of the two removes does not
    // change the result. NaNs sit at the top and go first.
    out.remove(n - cut, cut);
    out.remove(0, cut);
}

// Population deviation, dividing by n: {1, 3} has mean 2 and gives sqrt(2/2) = 1. Fewer than two
// values give 0.
double standardDeviation(QVector<double> values)
{
    const int n = values.size();
    if (n < 2)
        return 0;
    double sum = 0;
    for (double v : values)
        sum += v;
    const double mean = sum / n;
    double sq = 0;
    for (double v : values)
        sq += (v - mean) * (v - mean);
    return std::sqrt(sq / n);
}

// Least-squares line, with out set to [slope, intercept]. For (0,1) and (1,3): den = 2·1 − 1 = 1,
// slope = (6 − 4)/1 = 2, and intercept = (4 − 3)/1 = 1.
bool linearFit(QVector<double> &out, const QVector<QPoint> &points)
{
    try {
        out.clear();
        const int n = points.size();
        if (n <= 1)
            return false;
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const QPoint &p : points) {
            // Products in 64 bits: 32-bit products overflow for coordinates above 46340.
            const qint64 x = p.x();
            const qint64 y = p.y();
            sx += double(x);
            sy += double(y);
            sxx += double(x * x);
            sxy += double(x * y);
        }
        const double den = n * sxx - sx * sx;
        double slope = 0, intercept = 0;
        // When all x are equal, den is 0. Slope and intercept then stay 0 and the call still
        // returns true.
        if (std::fabs(den) > 1e-15) {
            slope = (n * sxy - sx * sy) / den;
            intercept = (sy * sxx - sx * sxy) / den;
        }
        out.append(slope);
        out.append(intercept);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Largest minus smallest: {3, 9, 5} gives 6.
int valueSpan(const QVector<int> &values)
{
    if (values.isEmpty())
        return 0;
    const auto mm = std::minmax_element(values.cbegin(), values.cend());
    return *mm.second - *mm.first;
}

// d grows to the largest power of ten not above value: 345 gives d=100 and c=3, so up returns 400
// and down returns 300. A value below 10, such as 5, keeps d=10 and c=0, giving 10 or 0.
int roundToDecade(int value, bool up)
{
    int c = value / 10;
    int d = 10;
    if (c != 0) {
        while (value / (10 * d) != 0)
            d *= 10;
        c = value / d;
    }
    return up ? d * (c + 1) : c * d;
}

// Pitch comes from the difference between z0 and z2 over their sum, and yaw from z1 and z3, each
// scaled by the tangent of half its field of view. Distance is the mean of the four values divided
// by cos(pitch)·cos(yaw). K and R move between the angle units of the arguments and those tan and
// atan use. Returns true in every case.
bool calcPitchYawDistance(float fovYaw, float fovPitch, float z0, float z1, float z2, float z3, float *pitch,
                          float *yaw, float *distance)
{
    const float K = 0.017453292f;
    const float R = 57.29578f;
    using ld = long double;
    const float s = float(ld(z0) + ld(z2));
    const float p = float(std::atan(((ld(z0) - ld(z2)) / ld(s)) / std::tan(ld(fovPitch) * 0.5L * ld(K))));
    const float y = float(std::atan(((ld(z1) - ld(z3)) / (ld(z1) + ld(z3))) / std::tan(ld(fovYaw) * 0.5L * ld(K))));
    *distance = float((ld(s) + ld(z1) + ld(z3)) / (4 * std::cos(ld(p)) * std::cos(ld(y))));
    *pitch = float(ld(p) * ld(R));
    *yaw = float(ld(y) * ld(R));
    return true;
}

// Runs a local event loop, so timers, signals and other events are handled during the wait, and
// handlers may re-enter the caller. Zero returns on the loop's first pass.
void delayMs(int ms)
{
    if (ms < 0) // a negative time would never fire: return at once
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Blocks the thread with no event handling; zero or negative returns at once.
void sleepMs(int ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

// reason must point to a string and is written only when false is returned. For /a/b/c with only
// /a present, missing becomes [/a/b, /a/b/c].
bool zirMakePath(const QString &path, QString *reason)
{
    // The missing folders from the deepest one present down, made one by one, so a failure has its own
    // reason.
    QStringList missing;
    QString present = QDir::cleanPath(QDir(path).absolutePath());
    while (!QFileInfo::exists(present)) {
        missing.prepend(present);
        const QString parent = QFileInfo(present).path();
        // A path's own parent is itself only at a root, such as an absent drive, which stops the
        // walk.
        if (parent == present)
            break;
        present = parent;
    }
    if (QFileInfo::exists(present) && !QFileInfo(present).isDir()) {
        // What the system says of a path through a file.
#ifdef Q_OS_WIN
        *reason = QStringLiteral("Not a directory");
#else
        *reason = qt_error_string(ENOTDIR);
#endif
        return false;
    }
    for (const QString &folder : qAsConst(missing)) {
        if (QDir().mkdir(folder))
            continue;
        const QString why = qt_error_string();
        if (!QFileInfo(folder).isDir()) {  // else made meanwhile by someone else
            *reason = why;
            return false;
        }
    }
    return true;
}

// Files that do not exist are skipped. Each entry is named by its file name alone, without its
// folder.
void zipFiles(const QString &zipPath, const QFileInfoList &files)
{
    QZipWriter writer(zipPath, QIODevice::WriteOnly | QIODevice::Truncate);
    for (const QFileInfo &info : files) {
        if (!info.exists())
            continue;
        QFile file(info.absoluteFilePath());
        file.open(QIODevice::ReadOnly);
        writer.addFile(info.fileName(), file.readAll());
        file.close();
    }
    writer.close();
}

namespace {

// The path inside root that an archive entry names, or an empty text when the name would leave
// root, is absolute or names no file. Backslashes count as separators, as they do on Windows.
QString extractionTarget(const QString &root, QString name)
{
    // "../x" cleans to a path outside root and is refused, while "a/../b" gives root/b. "C:x" is
    // refused by the colon test, and "." cleans to root itself, which names no file.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.contains(QChar(0)) || QDir::isAbsolutePath(name) || name.startsWith(QLatin1Char('/'))
        || (name.size() >= 2 && name.at(1) == QLatin1Char(':')))
        return QString();
    const QString target = QDir::cleanPath(root + QLatin1Char('/') + name);
    if (!target.startsWith(root + QLatin1Char('/')))
        return QString();
    return target;
}

} // namespace

bool unzipToDir(const QString &zipPath, const QString &dir, const ZirZipLimits &limits)
{
    QByteArray archive;
    QString error;
    if (!zirReadFileBounded(zipPath, limits.maxArchiveSize, &archive, &error))
        return false;
    ZirZipReader reader(archive, limits);
    if (!reader.open(&error))
        return false;
    if (!QDir().mkpath(dir))
        return false;
    // On failure, mkpath and canonicalPath keep nothing from the archive on disk. For the
    // file-system root, chopping leaves an empty root, so root + "/" is "/".
    QString root = QDir(dir).canonicalPath();
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1); // the file-system root itself

    // The whole archive is checked before anything is written: every entry stays inside the
    // folder, is no link, and the declared sizes keep within the limits.
    QStringList targets;
    qint64 declared = 0;
    for (const ZirZipReader::Entry &e : reader.entries()) {
        const QString target = extractionTarget(root, e.name);
        // qMax keeps a negative limit from wrapping to a huge unsigned bound. With a total limit
        // of 100 and entries of 60 then 50, the second fails because 50 > 100 − 60.
        if (target.isEmpty() || e.symLink || e.size > quint64(qMax<qint64>(0, limits.maxEntrySize))
            || e.size > quint64(qMax<qint64>(0, limits.maxTotalSize - declared)))
            return false;
        declared += qint64(e.size);
        targets.append(target);
    }

    QStringList written;
    // Deletes every file opened for writing during this call, including one that existed before
    // it, and returns false. Folders made along the way stay.
    const auto undo = [&written] {
        for (const QString &f : qAsConst(written))
            QFile::remove(f);
        return false;
    };
    for (int i = 0; i < targets.size(); ++i) {
        // entries() and targets share one order, since targets was built from the same loop.
        const ZirZipReader::Entry &e = reader.entries().at(i);
        if (e.isDir()) {
            if (!QDir().mkpath(targets.at(i)))
                return undo();
            continue;
        }
        // Read whole before its file is opened: a damaged entry leaves a file already there as it was.
        QByteArray data;
        if (!reader.read(e, &data, &error) || !QDir().mkpath(QFileInfo(targets.at(i)).path()))
            return undo();
        QFile out(targets.at(i));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return undo();
        written.append(targets.at(i));
        if (out.write(data) != data.size() || !out.flush())
            return undo();
    }
    return true;
}
