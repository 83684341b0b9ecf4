#pragma once

#include <QDateTime>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

class QFile;

// Formats one log line: "[DEBUG] (0x<thread> <time>) File:<f>  Line:<n>  Function:<fn> <message>".
QString formatLogLine(QtMsgType type, const QMessageLogContext &context, const QString &message,
                      quintptr threadId, const QDateTime &time);
// The same line with the time already written as "yyyy-MM-dd hh:mm:ss.zzz".
QString formatLogLine(QtMsgType type, const QMessageLogContext &context, const QString &message,
                      quintptr threadId, const QString &timeText);

// The local time of a log line, "yyyy-MM-dd hh:mm:ss.zzz", for a moment given in milliseconds since the
// epoch. The offset from UTC is looked up once a minute (zone changes and daylight-saving switches fall on
// whole minutes), not per line: the lookup costs far more than the line. Thread-safe.
QString logTimeText(qint64 msecsSinceEpoch);
// The same text for a moment with a known offset from UTC in seconds.
QString logTimeText(qint64 msecsSinceEpoch, int offsetFromUtcSeconds);

// Whether the log lines are echoed to standard output: only when it is a terminal (a pipe or a file would
// receive a second copy of the log).
bool logEchoesToStdout();

// A list of log lines with a capacity: when full, the oldest line is dropped, and the next
// take starts with one line that says how many were dropped. The capacity holds in lines and in
// characters, so a flood of long lines (hex dumps of frames) cannot take the memory either.
class ZirLogLines
{
public:
    static constexpr qint64 kDefaultMaxChars = 16 * 1024 * 1024;

    explicit ZirLogLines(int capacity, qint64 maxChars = kDefaultMaxChars)
        : m_capacity(capacity), m_maxChars(maxChars)
    {
    }

    void append(const QString &line);
    void append(const QStringList &lines);
    QStringList takeAll();
    bool isEmpty() const { return m_lines.isEmpty() && m_dropped == 0; }

private:
    void trim();

    QStringList m_lines;
    int m_capacity;
    qint64 m_maxChars;
    qint64 m_chars = 0;
    qint64 m_dropped = 0;
};

// The queue between the message handler (any thread) and the log writer thread.
class ZirLogQueue
{
public:
    static constexpr int kDefaultCapacity = 50000;

    ZirLogQueue();
    ~ZirLogQueue();

    // Appends one line and wakes the writer; the line is dropped once the queue is closed.
    void append(const QString &line);
    // Waits while the queue is empty and running is set, at most timeoutMs.
    void waitForLines(const std::atomic<bool> &running, unsigned long timeoutMs);
    QStringList takeAll();
    // Clears running under the lock and wakes every waiter, so a writer cannot miss the stop.
    void stopWriter(std::atomic<bool> &running);
    // Takes the lines left and refuses further lines until reopen().
    QStringList takeAllAndClose();
    void reopen();

    void setLogFilePath(const QString &path);
    // Takes the queued lines and the log file path; used when a fatal message ends the process.
    QStringList takeForFatal(QString *logFilePath);
    // Held by the writer while it writes a batch, so a fatal message lands after that batch.
    QMutex &fileMutex() { return m_fileMutex; }

private:
    QMutex m_mutex;
    QMutex m_fileMutex{QMutex::Recursive};
    QWaitCondition m_wake;
    ZirLogLines m_lines;
    bool m_closed = false;
    QString m_logFilePath;
};

// The process-wide log queue, created on first use.
ZirLogQueue &logQueue();
// Creates the log queue, then registers stopLogThread to run at exit (once).
void prepareLogQueue();

// The log writer: writes the queued lines to "LogFile.txt" in "<app dir>/log/", echoes them to
// standard output, rotates the file into "<app dir>/log/backup/" and cleans old backups.
class ZirLog : public QThread
{
    Q_OBJECT
public:
    static constexpr qint64 kDefaultMaxLogSize = 41943040;
    static constexpr int kBackupKeepDays = 7;

    // Created on first call, in the application directory.
    static ZirLog *instance();

    // A writer whose "log" folder lies under rootDir (tests use their own folder).
    explicit ZirLog(const QString &rootDir);
    ~ZirLog() override;

    void setMaxLogSize(qint64 bytes);
    void setRotateEnabled(bool enabled);
    // Clears running and wakes the writer without waiting for it.
    void stop();
    // Installs the crash handler and the message handler.
    void installHandlers();
    void closeFile();

    QString backupDir() const { return m_backupDir; }
    QString logFilePath() const;

    static void destroyInstance();

protected:
    void run() override;

private:
    void init();
    void writePending();
    bool openFile();
    void backupLog();
    void clearBackLog();
    QString backupPath() const;

    std::atomic<bool> m_rotateEnabled{true};
    std::atomic<qint64> m_maxLogSize{kDefaultMaxLogSize};
    std::atomic<bool> m_running{true};
    QFile *m_file = nullptr;

    QString m_logDir;
    QString m_backupDir;
    ZirLogLines m_pending{ZirLogQueue::kDefaultCapacity};
    QDateTime m_nextOpenAttempt;
    QDateTime m_nextRotateAttempt;
};

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
void startLogThread();
// Stops the writer at exit: lines queued until then are written, then the thread is joined.
void stopLogThread();

// The time taken as a file's creation time (birth time where the file system keeps one).
QDateTime fileCreationTime(const QString &path);
// Deletes the files of dir (not of sub-folders, not hidden ones) created more than
// ZirLog::kBackupKeepDays days before now; returns how many were deleted.
int clearOldBackups(const QString &dir, const QDateTime &now);
