#include "bll/ZirDataSaveWorker.h"

#include "app/ZirLog.h"
#include "app/ZirUtils.h"
#include "app/ZirWorkbook.h"
#include "bll/ZirBllLog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <utility>

namespace {

const QString RawHistogramSuffix = QStringLiteral("_rawHisData.xlsx");
const QString LineDataSuffix = QStringLiteral("_LineData.xlsx");
const QString DistSheet = QStringLiteral("DistData");
const QString FullSheet = QStringLiteral("FullData");
const QString TimeHeading = QStringLiteral("时间");

// What the user is told (the file, then the system's reason).
const QString TextCannotCreate = QStringLiteral("结果文件无法创建：%1（%2）");
const QString TextWriteFailed = QStringLiteral("结果文件写入失败：%1（%2），此后的数据不再保存");
const QString TextSavedUpToFailure = QStringLiteral("结果文件已保存，只含写入失败前的数据：%1（%2）");
const QString TextNotKept = QStringLiteral("结果文件未保存：%1（%2）");
const QString TextIncomplete = QStringLiteral("结果文件保存未完成，已保存为：%1（%2）");
// After TextIncomplete, where the file ends in more bytes after the workbook than LibreOffice looks through.
const QString TextNotCut = QStringLiteral("；文件末尾多出%1字节的空白，须截短为%2字节才能在LibreOffice中打开");
const QString TextHistogramCut = QStringLiteral("直方图有%1个bin，结果文件只保存前%2个：%3");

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
    startWorkbook(Kind::RawHistogram, m_raw);
}

void ZirDataSaveWorker::slotAddDataToXlsxFile(QVector<double> data)
{
    if (m_kind != Kind::RawHistogram)
        startWorkbook(Kind::RawHistogram, m_raw);
    if (dropsRows())
        return;
    // A histogram wider than a sheet keeps its first bins, one histogram a row as ever.
    const int columns = qMin(data.size(), int(ZirWorkbook::MaxColumns));
    if (columns < data.size() && !m_histogramCutTold) {
        m_histogramCutTold = true;
        tell(TextHistogramCut.arg(data.size()).arg(columns).arg(m_workbook->fileName()), QString());
    }
    for (int i = 0; i < columns; ++i)
        writeCell(m_row1, i + 1, data.at(i));
    ++m_row1;
    m_workbook->rowsComplete();
    if (noteWriteFailure())
        return;
    if (m_row1 > qMin(int(HistogramRowsPerFile), m_rowLimit)) {
        slotSaveXlsxFile();
        openWorkbook(Kind::RawHistogram, m_raw);
    }
}

void ZirDataSaveWorker::slotSaveXlsxFile()
{
    if (!m_workbook)
        return;
    const bool saved = saveOpen();
    m_row1 = 1;
    if (saved)
        qCDebug(zirBll) << Q_FUNC_INFO << "end save xls";
}

void ZirDataSaveWorker::slotCreateCsvFile(bool raw)
{
    startWorkbook(Kind::LineData, raw);
}

void ZirDataSaveWorker::startWorkbook(Kind kind, bool raw)
{
    if (openWorkbook(kind, raw))
        emit sigStarted(m_workbook->fileName());
}

bool ZirDataSaveWorker::openWorkbook(Kind kind, bool raw)
{
    const QString folder = resultFolder();
    QString reason;
    const bool folderMade = zirMakePath(folder, &reason);
    if (m_workbook)
        saveOpen();
    if (kind == Kind::LineData)
        m_raw = raw;
    const QString name = newFileName(kind == Kind::LineData ? LineDataSuffix : RawHistogramSuffix);
    m_workbook.reset(new ZirWorkbook(name, ZirWorkbook::ConstantMemory));
    m_kind = kind;
    m_row1 = 1;
    m_row2 = 1;
    m_failureTold = false;
    m_histogramCutTold = false;
    m_writeErrorLogged = false;
    m_created = folderMade && m_workbook->open()
                && (kind != Kind::LineData || (m_workbook->addSheet(DistSheet) && m_workbook->addSheet(FullSheet)));
    if (!m_created) {
        if (folderMade)
            reason = reasonOf(*m_workbook);
        tell(TextCannotCreate.arg(name, reason), folderMade ? m_workbook->errorString() : folder);
        return false;
    }
    if (kind == Kind::LineData)
        qCDebug(zirBll) << Q_FUNC_INFO << "create csv file name:" << name;
    else
        qCDebug(zirBll) << Q_FUNC_INFO << "create xlsx name:" << name;
    return true;
}

bool ZirDataSaveWorker::dropsRows() const
{
    return !m_created || m_workbook->writeFailed();
}

bool ZirDataSaveWorker::noteWriteFailure()
{
    if (!m_workbook->writeFailed())
        return false;
    if (!m_failureTold) {
        m_failureTold = true;
        tell(TextWriteFailed.arg(m_workbook->fileName(), reasonOf(*m_workbook)), m_workbook->errorString());
    }
    return true;
}

void ZirDataSaveWorker::tell(const QString &text, const QString &detail)
{
    if (detail.isEmpty())
        qCCritical(zirBll).noquote() << Q_FUNC_INFO << text;
    else
        qCCritical(zirBll).noquote() << Q_FUNC_INFO << text << "-" << detail;
    emit sigProblem(text);
}

QString ZirDataSaveWorker::reasonOf(const ZirWorkbook &book) const
{
    return book.systemReason().isEmpty() ? book.errorString() : book.systemReason();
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
        startWorkbook(Kind::LineData, true);
    if (dropsRows())
        return;
    const int fullRows = qMin(rows.size(), int(FullRowsPerTick));
    // A workbook that already holds ticks rolls over before this tick would pass a sheet's limit.
    if (m_row1 > 2 && (m_row1 > m_rowLimit || m_row2 + fullRows - 1 > m_rowLimit)) {
        slotSaveCsvFile();
        if (!openWorkbook(Kind::LineData, true))
            return;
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

    // Should the disk fill, the workbook is cut between ticks: both sheets hold the same ones.
    m_workbook->rowsComplete();
    if (noteWriteFailure())
        return;
    if (m_row1 > DistRowsPerFile) {
        slotSaveCsvFile();
        openWorkbook(Kind::LineData, true);
    }
}

void ZirDataSaveWorker::slotSaveCsvFile()
{
    if (!m_workbook)
        return;
    const bool saved = saveOpen();
    m_row1 = 1;
    m_row2 = 1;
    if (saved)
        qCDebug(zirBll) << Q_FUNC_INFO << "save csv file";
}

void ZirDataSaveWorker::slotSaveOpenWorkbook()
{
    if (!m_workbook)
        return;
    const bool saved = saveOpen();
    m_row1 = 1;
    m_row2 = 1;
    if (saved)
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

// Folder + module name + time of opening + suffix; a name already taken (two workbooks opened in
// the same millisecond) gets a number after the time.
QString ZirDataSaveWorker::newFileName(const QString &suffix) const
{
    const QString base = QDir(resultFolder()).filePath(
        m_moduleName + QDateTime::currentDateTime().toString(QStringLiteral("_yyMMdd_hhmmsszzz")));
    QString name = base + suffix;
    // A workbook kept under its temporary name (its rename refused) holds that name too.
    const auto taken = [this](const QString &name) {
        return name == m_lastSaved || QFileInfo::exists(name) || QFileInfo::exists(name + QStringLiteral(".part"));
    };
    for (int n = 2; taken(name); ++n)
        name = base + QStringLiteral("_%1").arg(n) + suffix;
    return name;
}

bool ZirDataSaveWorker::saveOpen()
{
    const QSharedPointer<ZirWorkbook> book = std::exchange(m_workbook, {});
    m_kind = Kind::None;
    if (!std::exchange(m_created, false))
        return false;  // told when it was refused
    const bool saved = book->save();
    const QString kept = book->keptFileName();
    if (kept.isEmpty()) {
        tell(TextNotKept.arg(book->fileName(), reasonOf(*book)), book->errorString());
        return false;
    }
    m_lastSaved = kept;
    // A write that failed before or during the save: the workbook holds the rows up to it.
    if (book->writeFailed())
        tell(TextSavedUpToFailure.arg(kept, book->writeFailureReason()), QString());
    // Written whole, but the save did not complete: not cut to its size, put on the device or closed, or its
    // rename refused (it keeps its temporary name); or its folder not put on the device. Told last, so that the
    // status bar keeps the name and the reason.
    if (!saved) {
        QString text = TextIncomplete.arg(kept, reasonOf(*book));
        if (book->keptTrailingBytes() > 0)
            text += TextNotCut.arg(book->keptTrailingBytes()).arg(book->keptWorkbookSize());
        tell(text, book->errorString());
    }
    return true;
}

void ZirDataSaveWorker::writeCell(int row, int column, const QVariant &value)
{
    // A write that did not reach the disk is told by noteWriteFailure; others once per workbook.
    if (m_workbook->write(row, column, value) || m_writeErrorLogged || m_workbook->writeFailed())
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
