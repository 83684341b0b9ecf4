#pragma once

#include <QMetaType>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class ZirWorkbook;

// One line display tick as the line-data workbook records it: the time of the tick (milliseconds since
// the epoch), the distance, and the full-data rows behind it.
struct ZirLineSaveTick
{
    qint64 timeMs = 0;
    double distance = 0;
    QVector<QVector<double>> rows;
};
Q_DECLARE_METATYPE(ZirLineSaveTick)

// Writes the result workbooks on the save thread: raw histograms (one histogram per row) and line
// data (the distance of each display tick in "DistData", the data rows behind it in "FullData").
// The business layer reaches it only through queued invocations of its slots, so its slots run one
// at a time in invocation order and it needs no lock. Workbooks are streamed to disk row by row,
// so memory stays flat however long a recording runs.
class ZirDataSaveWorker : public QObject
{
    Q_OBJECT

public:
    static constexpr int HistogramRowsPerFile = 10000;
    static constexpr int DistRowsPerFile = 999999;
    static constexpr int FullRowsPerTick = 10;

    explicit ZirDataSaveWorker(QObject *parent = nullptr);
    ~ZirDataSaveWorker() override;

    // Saves whatever workbook is open and waits until it is on disk; callable from any thread
    // (blocking-queued onto the save thread while that runs, direct otherwise).
    void saveOpenWorkbookBlocking();

    // A time of day as "hh:mm:ss.zzz" (milliseconds since midnight), as the time column shows it.
    static QString clockText(int msecsSinceStartOfDay);

    // Rows a sheet may hold (at least a heading and one full tick); a workbook rolls over before
    // any of its sheets would pass it.
    void setSheetRowLimit(int rows);
    int sheetRowLimit() const;
    // Folder the workbooks go to; the application folder's "/result/" unless set.
    void setResultFolder(const QString &folder);
    QString resultFolder() const;
    // Full name of the open workbook (empty when none is open) and of the last one saved.
    QString openFileName() const;
    QString lastSavedFileName() const;

public slots:
    void slotSetModuleName(QString name);
    void slotCreateXlsxFile();
    void slotAddDataToXlsxFile(QVector<double> data);
    void slotSaveXlsxFile();
    void slotCreateCsvFile(bool raw = true);
    void slotAddDataToCsvFile(double distance, QVector<QVector<double>> rows);
    void slotSaveCsvFile();
    // Batches of the business layer: ticks written one by one, in order, each with its own time, as
    // slotAddDataToCsvFile and slotAddDataToXlsxFile write one.
    void slotAddLineTicks(QVector<ZirLineSaveTick> ticks);
    void slotAddHistogramRows(QVector<QVector<double>> rows);
    // Saves whichever workbook is open (the program is ending).
    void slotSaveOpenWorkbook();

private:
    enum class Kind { None, RawHistogram, LineData };

    void addLineTick(qint64 timeMs, double distance, const QVector<QVector<double>> &rows);
    // The local time of a moment as the time column shows it.
    QString timeText(qint64 msecsSinceEpoch);
    bool ensureResultFolder() const;
    QString newFileName(const QString &suffix) const;
    bool saveOpen();
    void writeCell(int row, int column, const QVariant &value);
    void writeLineHeadings(const QVector<QVector<double>> &rows);

    QSharedPointer<ZirWorkbook> m_workbook;
    Kind m_kind = Kind::None;
    int m_row1 = 1;
    int m_row2 = 1;
    QString m_moduleName;
    bool m_raw = true;

    int m_rowLimit;
    QString m_resultFolder;
    QString m_lastSaved;
    bool m_writeErrorLogged = false;
    qint64 m_timeMs = -1;
    qint64 m_offsetSecond = -1;
    qint64 m_offsetMs = 0;
    QString m_timeText;
};
