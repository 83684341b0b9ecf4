#include "bll/ZirDataSaveWorker.h"

#include "app/ZirLog.h"
#include "app/ZirWorkbook.h"
#include "bll/ZirBllLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QThread>

namespace {

const QString RawHistogramSuffix = QStringLiteral("_rawHisData.xlsx");
const QString LineDataSuffix = QStringLiteral("_LineData.xlsx");
const QString DistSheet = QStringLiteral("DistData");
const QString FullSheet = QStringLiteral("FullData");
const QString TimeHeading = QStringLiteral("时间");

// The port name as a file-name prefix: its last path component ("/dev/ttyUSB0" gives "ttyUSB0",
// "\\.\COM10" gives "COM10"), with every character that is not safe in a file name replaced.
QString safeFilePrefix(const QString &name)
{
    QString prefix = name.mid(qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    for (QChar &c : prefix) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('-') && c != QLatin1Char('_') && c != QLatin1Char('.'))
            c = QLatin1Char('_');
    }
    return prefix;
}

}  // namespace

ZirDataSaveWorker::ZirDataSaveWorker(QObject *parent) : QObject(parent), m_rowLimit(ZirWorkbook::MaxRows)
{
    qRegisterMetaType<QVector<int>>();
    qRegisterMetaType<QVector<QVector<double>>>();
    qRegisterMetaType<QVector<ZirLineSaveTick>>();
}

ZirDataSaveWorker::~ZirDataSaveWorker()
{
    if (m_workbook)
        saveOpen();
}

void ZirDataSaveWorker::saveOpenWorkbookBlocking()
{
    QThread *own = thread();
    if (own == QThread::currentThread() || !own || !own->isRunning()) {
        slotSaveOpenWorkbook();
        return;
    }
    if (!QMetaObject::invokeMethod(this, [this] { slotSaveOpenWorkbook(); }, Qt::BlockingQueuedConnection))
        qCCritical(zirBll) << Q_FUNC_INFO << "invokeMethod failed, name: slotSaveOpenWorkbook";
}

void ZirDataSaveWorker::setSheetRowLimit(int rows)
{
    m_rowLimit = qBound(int(FullRowsPerTick) + 2, rows, int(ZirWorkbook::MaxRows));
}

int ZirDataSaveWorker::sheetRowLimit() const
{
    return m_rowLimit;
}

void ZirDataSaveWorker::setResultFolder(const QString &folder)
{
    m_resultFolder = folder;
}

QString ZirDataSaveWorker::resultFolder() const
{
    return m_resultFolder.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/result/")
                                    : m_resultFolder;
}

QString ZirDataSaveWorker::openFileName() const
{
    return m_workbook ? m_workbook->fileName() : QString();
}

QString ZirDataSaveWorker::lastSavedFileName() const
{
    return m_lastSaved;
}

void ZirDataSaveWorker::slotSetModuleName(QString name)
{
    const QString prefix = safeFilePrefix(name);
    if (prefix == m_moduleName)
        return;
    m_moduleName = prefix;
    qCDebug(zirBll) << Q_FUNC_INFO << "set module name:" << m_moduleName;
}

void ZirDataSaveWorker::slotCreateXlsxFile()
{
    ensureResultFolder();
    if (m_workbook)
        saveOpen();
    const QString name = newFileName(RawHistogramSuffix);
    m_workbook.reset(new ZirWorkbook(name, ZirWorkbook::ConstantMemory));
    m_kind = Kind::RawHistogram;
    m_row1 = 1;
    qCDebug(zirBll) << Q_FUNC_INFO << "create xlsx name:" << name;
}

void ZirDataSaveWorker::slotAddDataToXlsxFile(QVector<double> data)
{
    if (m_kind != Kind::RawHistogram)
        slotCreateXlsxFile();
    for (int i = 0; i < data.size(); ++i)
        writeCell(m_row1, i + 1, data.at(i));
    ++m_row1;
    if (m_row1 > qMin(int(HistogramRowsPerFile), m_rowLimit)) {
        slotSaveXlsxFile();
        slotCreateXlsxFile();
    }
}

void ZirDataSaveWorker::slotSaveXlsxFile()
{
    if (!m_workbook)
        return;
    saveOpen();
    m_row1 = 1;
    qCDebug(zirBll) << Q_FUNC_INFO << "end save xls";
}

void ZirDataSaveWorker::slotCreateCsvFile(bool raw)
{
    ensureResultFolder();
    if (m_workbook)
        saveOpen();
    m_raw = raw;
    const QString name = newFileName(LineDataSuffix);
    m_workbook.reset(new ZirWorkbook(name, ZirWorkbook::ConstantMemory));
    m_kind = Kind::LineData;
    if (!m_workbook->addSheet(DistSheet) || !m_workbook->addSheet(FullSheet))
        qCCritical(zirBll) << Q_FUNC_INFO << m_workbook->errorString();
    m_row1 = 1;
    m_row2 = 1;
    qCDebug(zirBll) << Q_FUNC_INFO << "create csv file name:" << name;
}

void ZirDataSaveWorker::slotAddDataToCsvFile(double distance, QVector<QVector<double>> rows)
{
    addLineTick(QDateTime::currentMSecsSinceEpoch(), distance, rows);
}

void ZirDataSaveWorker::slotAddLineTicks(QVector<ZirLineSaveTick> ticks)
{
    for (const ZirLineSaveTick &tick : qAsConst(ticks))
        addLineTick(tick.timeMs, tick.distance, tick.rows);
}

void ZirDataSaveWorker::slotAddHistogramRows(QVector<QVector<double>> rows)
{
    for (const QVector<double> &row : qAsConst(rows))
        slotAddDataToXlsxFile(row);
}

void ZirDataSaveWorker::addLineTick(qint64 timeMs, double distance, const QVector<QVector<double>> &rows)
{
    if (m_kind != Kind::LineData)
        slotCreateCsvFile(true);
    const int fullRows = qMin(rows.size(), int(FullRowsPerTick));
    // A workbook that already holds ticks rolls over before this tick would pass a sheet's limit.
    if (m_row1 > 2 && (m_row1 > m_rowLimit || m_row2 + fullRows - 1 > m_rowLimit)) {
        slotSaveCsvFile();
        slotCreateCsvFile(true);
    }
    if (m_row1 == 1) {
        writeLineHeadings(rows);
        m_row1 = 2;
        m_row2 = 2;
    }

    m_workbook->selectSheet(DistSheet);
    const QString time = timeText(timeMs);
    writeCell(m_row1, 1, time);
    writeCell(m_row1, 2, distance);
    ++m_row1;

    m_workbook->selectSheet(FullSheet);
    for (int j = 0; j < fullRows; ++j) {
        const QVector<double> &row = rows.at(j);
        writeCell(m_row2, 1, time);
        for (int i = 0; i < row.size(); ++i)
            writeCell(m_row2, i + 2, row.at(i));
        ++m_row2;
    }

    if (m_row1 > DistRowsPerFile) {
        slotSaveCsvFile();
        slotCreateCsvFile(true);
    }
}

void ZirDataSaveWorker::slotSaveCsvFile()
{
    if (!m_workbook)
        return;
    saveOpen();
    m_row1 = 1;
    m_row2 = 1;
    qCDebug(zirBll) << Q_FUNC_INFO << "save csv file";
}

void ZirDataSaveWorker::slotSaveOpenWorkbook()
{
    if (!m_workbook)
        return;
    saveOpen();
    m_row1 = 1;
    m_row2 = 1;
    qCDebug(zirBll) << Q_FUNC_INFO << "saved the open workbook";
}

// The local time of a moment as "hh:mm:ss.zzz". Asking the system for the local time is slow (time
// zone lookup), so the offset from UTC is taken once per second of the times written and the text made
// once per millisecond.
QString ZirDataSaveWorker::timeText(qint64 msecsSinceEpoch)
{
    if (msecsSinceEpoch == m_timeMs)
        return m_timeText;
    m_timeMs = msecsSinceEpoch;
    if (msecsSinceEpoch / 1000 != m_offsetSecond) {
        m_offsetSecond = msecsSinceEpoch / 1000;
        m_offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch).offsetFromUtc()) * 1000;
    }
    const qint64 day = 24 * 3600 * 1000;
    const qint64 local = ((msecsSinceEpoch + m_offsetMs) % day + day) % day;
    m_timeText = clockText(int(local));
    return m_timeText;
}

QString ZirDataSaveWorker::clockText(int msecsSinceStartOfDay)
{
    // The time part of a log timestamp ("yyyy-MM-dd hh:mm:ss.zzz") of that moment on the first day of the
    // epoch: written digit by digit, not through a time format per row.
    constexpr int kDateChars = 11;
    return logTimeText(qBound(0, msecsSinceStartOfDay, 24 * 3600 * 1000 - 1), 0).mid(kDateChars);
}

bool ZirDataSaveWorker::ensureResultFolder() const
{
    const QString folder = resultFolder();
    if (QDir().mkpath(folder))
        return true;
    qCCritical(zirBll) << Q_FUNC_INFO << "cannot create the result folder" << folder;
    return false;
}

// Folder + module name + time of opening + suffix; a name already taken (two workbooks opened in
// the same millisecond) gets a number after the time.
QString ZirDataSaveWorker::newFileName(const QString &suffix) const
{
    const QString base = QDir(resultFolder()).filePath(
        m_moduleName + QDateTime::currentDateTime().toString(QStringLiteral("_yyMMdd_hhmmsszzz")));
    QString name = base + suffix;
    for (int n = 2; name == m_lastSaved || QFileInfo::exists(name); ++n)
        name = base + QStringLiteral("_%1").arg(n) + suffix;
    return name;
}

bool ZirDataSaveWorker::saveOpen()
{
    const bool ok = m_workbook->save();
    if (!ok)
        qCCritical(zirBll) << Q_FUNC_INFO << "save failed:" << m_workbook->errorString();
    m_lastSaved = m_workbook->fileName();
    m_workbook.reset();
    m_kind = Kind::None;
    m_writeErrorLogged = false;
    return ok;
}

void ZirDataSaveWorker::writeCell(int row, int column, const QVariant &value)
{
    if (m_workbook->write(row, column, value) || m_writeErrorLogged)
        return;
    // Logged once per workbook: a device that sends oversized rows would otherwise flood the log.
    m_writeErrorLogged = true;
    qCCritical(zirBll) << Q_FUNC_INFO << "write failed:" << m_workbook->errorString();
}

void ZirDataSaveWorker::writeLineHeadings(const QVector<QVector<double>> &rows)
{
    m_workbook->selectSheet(DistSheet);
    writeCell(1, 1, TimeHeading);
    writeCell(1, 2, m_raw ? QStringLiteral("RawData") : QStringLiteral("distData"));
    m_workbook->selectSheet(FullSheet);
    writeCell(1, 1, TimeHeading);
    const int columns = rows.isEmpty() ? 0 : rows.first().size();
    for (int k = 0; k < columns; ++k)
        writeCell(1, k + 2, QStringLiteral("Data%1").arg(k));
}
