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
//
// A workbook that cannot be created, or whose write fails (a full disk), takes no more rows until the
// next one starts; at its save it is kept with the rows written before the failure (every one when the
// disk has room again, else every tick that reached the disk), or, when even that fails, not kept. A
// workbook written whole that cannot be cut to its size, put on the device, closed or renamed is kept under
// its temporary name. Each of these is told once, through sigProblem, as it happens.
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
    // Full name of the open workbook (empty when none is open) and of the file that holds the last one saved
    // (its temporary name where it could not take its own).
    QString openFileName() const;
    QString lastSavedFileName() const;

signals:
    // A workbook has been created for a recording that starts (not for one that goes on in a new file).
    void sigStarted(QString fileName);
    // What the user must be told of a workbook, as one line that names the file and the reason: it could
    // not be created or written, it was saved only up to a failed write, not kept or kept under its
    // temporary name (and not cut to its size), or it keeps fewer bins than a histogram has.
    void sigProblem(QString text);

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

    // A workbook for a recording that starts, told through sigStarted; openWorkbook alone also serves a
    // recording that goes on in a new file. Whatever is open is saved first.
    void startWorkbook(Kind kind, bool raw);
    bool openWorkbook(Kind kind, bool raw);
    // Rows go nowhere: the workbook was not created or a write failed.
    bool dropsRows() const;
    // After rows were written: a write that failed is told (once); true when it has.
    bool noteWriteFailure();
    void tell(const QString &text, const QString &detail);
    QString reasonOf(const ZirWorkbook &book) const;
    void addLineTick(qint64 timeMs, double distance, const QVector<QVector<double>> &rows);
    // The local time of a moment as the time column shows it.
    QString timeText(qint64 msecsSinceEpoch);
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
    bool m_created = false;          // the open workbook's file was made
    bool m_failureTold = false;
    bool m_histogramCutTold = false;
    bool m_writeErrorLogged = false;
    qint64 m_timeMs = -1;
    qint64 m_offsetSecond = -1;
    qint64 m_offsetMs = 0;
    QString m_timeText;
};
