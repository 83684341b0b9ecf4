/*
 * Routes Qt log messages to a rotating log file through a writer thread. logMessageHandler formats
 * each message into one line and appends it to the process-wide ZirLogQueue, a mutex-guarded
 * buffer bounded by line count and total characters. ZirLog, a QThread, waits on the queue and
 * takes lines under a separate file mutex. It echoes them to stdout when that is a terminal,
 * appends them to LogFile.txt in the log directory, and zips the file into the backup directory
 * once it passes the size limit. Fatal messages skip the thread and write queued lines straight to
 * the file, and an atexit hook drains and stops the writer at process end.
 */
#include "app/ZirLog.h"

#include "app/ZirCrashReport.h"
#include "app/ZirUtils.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutexLocker>
#include <private/qzipreader_p.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#ifdef Q_OS_WIN
#include <io.h>
#include <stdio.h>
#else
#include <unistd.h>
#endif

namespace {

// Used both as the delay before another open attempt and as the writer's wait while lines are
// pending.
constexpr int kOpenRetryMs = 1000;
// After a failed archive, backupLog leaves the file alone for this long.
constexpr int kRotateRetrySeconds = 60;
// Longest wait of a fatal message for the writer's file mutex.
constexpr int kFatalWaitMs = 2000;
const QString kLogFileName = QStringLiteral("LogFile.txt");

// The queue as the message handler sees it: set while the queue exists. A handler counts itself
// in s_queueUsers before it looks, and the queue's destructor waits for the count to drop, so no
// handler on another thread can touch the queue while it is destroyed. Both are constant-initialised.
std::atomic<ZirLogQueue *> s_queue{nullptr};
std::atomic<int> s_queueUsers{0};

ZirLog *s_instance = nullptr;

// Counts first and reads the pointer second. If the handler sees the queue, the destructor's wait
// sees the count; if the destructor cleared the pointer first, the handler reads null.
class QueueUse
{
public:
    QueueUse() : m_queue(nullptr)
    {
        s_queueUsers.fetch_add(1);
        m_queue = s_queue.load();
    }
    ~QueueUse() { s_queueUsers.fetch_sub(1); }
    ZirLogQueue *queue() const { return m_queue; }

private:
    ZirLogQueue *m_queue;
};

// Lines go to stdout only when it is a terminal, each prefixed with "Debug:".
void echoToStdout(const QStringList &lines)
{
    if (lines.isEmpty() || !logEchoesToStdout())
        return;
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += "Debug:" + line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// The offset from UTC of the current minute: the minute (since the epoch, plus one so that 0 means none
// yet) in the upper half, the offset in seconds in the lower half, swapped as one word.
std::atomic<quint64> s_zoneMinute{0};

int utcOffsetAt(qint64 msecsSinceEpoch)
{
    // Floor division: 125000 ms is minute 2, and -1 ms is minute -1, not 0.
    const qint64 minute = (msecsSinceEpoch >= 0 ? msecsSinceEpoch : msecsSinceEpoch - 59999) / 60000;
    const quint64 key = quint64(minute + 1) << 32;
    const quint64 cached = s_zoneMinute.load(std::memory_order_relaxed);
    if ((cached & ~quint64(0xffffffff)) == key)
        return int(qint32(quint32(cached)));
    const int offset = QDateTime::fromMSecsSinceEpoch(minute * 60000).offsetFromUtc();
    // Relaxed order suffices because key and offset travel in one atomic word; threads racing on a
    // new minute store the same value.
    s_zoneMinute.store(key | quint32(qint32(offset)), std::memory_order_relaxed);
    return offset;
}

// Writes exactly width digits right to left, zero padded: 7 with width 2 gives "07"; higher digits
// of a wider value are lost, which is why logTimeText checks the year first.
void appendDigits(QChar *&out, int value, int width)
{
    for (int i = width - 1; i >= 0; --i) {
        out[i] = QLatin1Char(char('0' + value % 10));
        value /= 10;
    }
    out += width;
}

// A fatal message is about to abort the process: the queued lines and the fatal line go to the
// log file at once, through a handle of their own, and the fatal line to stderr.
void writeFatal(ZirLogQueue *queue, const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
    if (!queue)
        return;
    // Let a batch being written finish first, but never wait long: the process is ending.
    const bool locked = queue->fileMutex().tryLock(kFatalWaitMs);
    QString path;
    // The queue is emptied here, so the writer thread will not write these lines a second time.
    QStringList lines = queue->takeForFatal(&path);
    lines.append(line);
    echoToStdout(lines);
    QFile file(path);
    // An empty path means no ZirLog has set one yet; the lines then reach no file.
    if (!path.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        for (const QString &l : qAsConst(lines))
            file.write(l.toUtf8() + "\r\n");
        file.close();
    }
    if (locked)
        queue->fileMutex().unlock();
}

} // namespace

QString formatLogLine(QtMsgType type, const QMessageLogContext &context, const QString &message,
                      quintptr threadId, const QDateTime &time)
{
    return formatLogLine(type, context, message, threadId,
                         QLocale::c().toString(time, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
}

QString formatLogLine(QtMsgType type, const QMessageLogContext &context, const QString &message,
                      quintptr threadId, const QString &timeText)
{
    // Appended piece by piece: the message is taken as it stands, placeholders and all.
    QLatin1String prefix("");
    switch (type) {
    case QtDebugMsg:
        prefix = QLatin1String("[DEBUG] ");
        break;
    case QtWarningMsg:
        prefix = QLatin1String("[WARN] ");
        break;
    case QtCriticalMsg:
        prefix = QLatin1String("[ERROR] ");
        break;
    case QtInfoMsg:
        prefix = QLatin1String("[INFO] ");
        break;
    case QtFatalMsg:
        break;
    }
    const QString file = QString::fromUtf8(context.file);
    const QString function = QString::fromUtf8(context.function);
    QString line;
    // The extra 64 leaves room for the fixed labels, the thread id and the line number, so the
    // appends rarely reallocate.
    line.reserve(prefix.size() + timeText.size() + file.size() + function.size() + message.size() + 64);
    line += prefix;
    line += QLatin1String("(0x");
    line += QString::number(threadId, 16);
    line += QLatin1Char(' ');
    line += timeText;
    line += QLatin1String(") File:");
    line += file;
    line += QLatin1String("  Line:");
    line += QString::number(context.line);
    line += QLatin1String("  Function:");
    line += function;
    line += QLatin1Char(' ');
    line += message;
    return line;
}

QString logTimeText(qint64 msecsSinceEpoch)
{
    return logTimeText(msecsSinceEpoch, utcOffsetAt(msecsSinceEpoch));
}

QString logTimeText(qint64 msecsSinceEpoch, int offsetFromUtcSeconds)
{
    // Offset 3600 at ms 0 gives local 3600000: day 0, msOfDay 3600000, printed as hour 01, minute
    // 00.
    const qint64 local = msecsSinceEpoch + qint64(offsetFromUtcSeconds) * 1000;
    // Floor division keeps msOfDay in 0..86399999 before the epoch: local -1 gives day -1 and
    // msOfDay 86399999.
    qint64 days = local >= 0 ? local / 86400000 : (local - 86399999) / 86400000;
    const qint64 msOfDay = local - days * 86400000;
    // Civil date from the days since 1970-01-01 (proleptic Gregorian calendar).
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const int year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    if (year < 0 || year > 9999) // outside what four digits show: the formatter's own text
        return QLocale::c().toString(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::OffsetFromUTC,
                                                                    offsetFromUtcSeconds),
                                     QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));

    // 23 characters is exactly the width of "yyyy-MM-dd hh:mm:ss.zzz", each filled below.
    QString text(23, Qt::Uninitialized);
    QChar *out = text.data();
    appendDigits(out, year, 4);
    *out++ = QLatin1Char('-');
    appendDigits(out, month, 2);
    *out++ = QLatin1Char('-');
    appendDigits(out, day, 2);
    *out++ = QLatin1Char(' ');
    appendDigits(out, int(msOfDay / 3600000), 2);
    *out++ = QLatin1Char(':');
    appendDigits(out, int(msOfDay / 60000 % 60), 2);
    *out++ = QLatin1Char(':');
    appendDigits(out, int(msOfDay / 1000 % 60), 2);
    *out++ = QLatin1Char('.');
    appendDigits(out, int(msOfDay % 1000), 3);
    return text;
}

bool logEchoesToStdout()
{
#ifdef Q_OS_WIN
    // Checked once per process; redirecting stdout later does not change the answer.
    static const bool terminal = _isatty(_fileno(stdout)) != 0;
#else
    static const bool terminal = isatty(STDOUT_FILENO) == 1;
#endif
    return terminal;
}

void ZirLogLines::append(const QString &line)
{
    m_lines.append(line);
    // m_chars keeps the total length of the held lines, so trim need not sum them.
    m_chars += line.size();
    trim();
}

void ZirLogLines::append(const QStringList &lines)
{
    m_lines.append(lines);
    for (const QString &line : lines)
        m_chars += line.size();
    trim();
}

QStringList ZirLogLines::takeAll()
{
    QStringList lines;
    lines.swap(m_lines);
    m_chars = 0;
    if (m_dropped > 0) {
        // The note goes first, before the surviving lines, and m_dropped restarts at zero.
        const QString note = QStringLiteral("%1 log lines dropped: the log queue was full").arg(m_dropped);
        lines.prepend(formatLogLine(QtCriticalMsg, QMessageLogContext(),
                                    QStringLiteral("QStringList ZirLogLines::takeAll() ") + note,
                                    quintptr(QThread::currentThreadId()),
                                    logTimeText(QDateTime::currentMSecsSinceEpoch())));
        m_dropped = 0;
    }
    return lines;
}

void ZirLogLines::trim()
{
    // The newest line always stays, however long it is.
    int excess = qMax(0, m_lines.size() - m_capacity);
    qint64 chars = m_chars;
    for (int i = 0; i < excess; ++i)
        chars -= m_lines.at(i).size();
    while (chars > m_maxChars && excess < m_lines.size() - 1)
        chars -= m_lines.at(excess++).size();
    if (excess <= 0)
        return;
    m_lines.erase(m_lines.begin(), m_lines.begin() + excess);
    m_chars = chars;
    m_dropped += excess;
}

ZirLogQueue::ZirLogQueue() : m_lines(kDefaultCapacity)
{
    // Published only once constructed, so a handler never sees a half-built queue.
    s_queue.store(this);
}

ZirLogQueue::~ZirLogQueue()
{
    s_queue.store(nullptr);
    // Spins until every handler that counted itself in has left, so none still uses this queue
    // while its members are destroyed.
    while (s_queueUsers.load() > 0)
        std::this_thread::yield();
}

void ZirLogQueue::append(const QString &line)
{
    QMutexLocker lock(&m_mutex);
    // After takeAllAndClose and until reopen, new lines are dropped without being counted.
    if (m_closed)
        return;
    m_lines.append(line);
    m_wake.wakeOne();
}

void ZirLogQueue::waitForLines(const std::atomic<bool> &running, unsigned long timeoutMs)
{
    QMutexLocker lock(&m_mutex);
    // The loop absorbs spurious wakeups, and a timeout ends the wait even with no lines. running
    // is read under the mutex that stopWriter holds, so its wakeAll cannot slip in between the
    // check and the wait.
    while (m_lines.isEmpty() && running.load()) {
        if (!m_wake.wait(&m_mutex, timeoutMs))
            break;
    }
}

QStringList ZirLogQueue::takeAll()
{
    QMutexLocker lock(&m_mutex);
    return m_lines.takeAll();
}

void ZirLogQueue::stopWriter(std::atomic<bool> &running)
{
    QMutexLocker lock(&m_mutex);
    running.store(false);
    m_wake.wakeAll();
}

QStringList ZirLogQueue::takeAllAndClose()
{
    QMutexLocker lock(&m_mutex);
    // Closing under the same lock as the take means no line lands after the final batch is taken.
    m_closed = true;
    return m_lines.takeAll();
}

void ZirLogQueue::reopen()
{
    QMutexLocker lock(&m_mutex);
    m_closed = false;
}

void ZirLogQueue::setLogFilePath(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_logFilePath = path;
}

QStringList ZirLogQueue::takeForFatal(QString *logFilePath)
{
    QMutexLocker lock(&m_mutex);
    *logFilePath = m_logFilePath;
    return m_lines.takeAll();
}

ZirLogQueue &logQueue()
{
    static ZirLogQueue queue;
    return queue;
}

void prepareLogQueue()
{
    // Runs once. atexit is registered after the queue is constructed, so stopLogThread runs before
    // the queue is destroyed at exit.
    static const bool prepared = [] {
        logQueue();
        std::atexit(stopLogThread);
        return true;
    }();
    Q_UNUSED(prepared)
}

ZirLog *ZirLog::instance()
{
    if (!s_instance)
        s_instance = new ZirLog(QCoreApplication::applicationDirPath());
    return s_instance;
}

void ZirLog::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

// The queue is ready and the file path is set before the handlers are installed, so the first
// message afterwards has somewhere to go.
ZirLog::ZirLog(const QString &rootDir)
    : QThread(nullptr), m_logDir(rootDir + QStringLiteral("/log/")), m_backupDir(rootDir + QStringLiteral("/log/backup/"))
{
    prepareLogQueue();
    init();
    installHandlers();
}

ZirLog::~ZirLog()
{
    // The thread is stopped and joined before the file is closed and deleted, since run writes to
    // it.
    stop();
    wait();
    closeFile();
    delete m_file;
}

void ZirLog::init()
{
    // mkpath also creates the log directory, as a parent of the backup directory.
    QDir().mkpath(m_backupDir);
    // The file is only named here; openFile opens it on the writer thread when lines arrive.
    m_file = new QFile(m_logDir + kLogFileName);
    // Reopens a queue closed by an earlier ZirLog's final drain.
    logQueue().reopen();
    logQueue().setLogFilePath(m_file->fileName());
}

void ZirLog::installHandlers()
{
    installCrashHandler();
    qInstallMessageHandler(logMessageHandler);
}

QString ZirLog::logFilePath() const
{
    return m_file->fileName();
}

void ZirLog::setMaxLogSize(qint64 bytes)
{
    m_maxLogSize.store(bytes);
}

void ZirLog::setRotateEnabled(bool enabled)
{
    m_rotateEnabled.store(enabled);
}

void ZirLog::stop()
{
    logQueue().stopWriter(m_running);
}

void ZirLog::closeFile()
{
    if (m_file->isOpen())
        m_file->close();
}

void ZirLog::run()
{
    qDebug() << Q_FUNC_INFO << "zir log start work";
    clearBackLog();
    ZirLogQueue &queue = logQueue();
    while (m_running.load()) {
        // Lines waiting for a log file that could not be opened: come back to retry the open.
        const unsigned long timeout = m_pending.isEmpty() ? ULONG_MAX : kOpenRetryMs;
        queue.waitForLines(m_running, timeout);
        // Lines leave the queue only under the file lock: a fatal message finds each line either
        // still queued or already in the file.
        QMutexLocker fileLock(&queue.fileMutex());
        const QStringList lines = queue.takeAll();
        echoToStdout(lines);
        m_pending.append(lines);
        writePending();
        fileLock.unlock();
        // Called after the unlock, once per batch, so the crash handler's UTC offset stays current
        // without holding the file lock.
        refreshCrashClock();
    }
    // Stopped: the lines queued until now are written; the queue takes no more.
    QMutexLocker fileLock(&queue.fileMutex());
    const QStringList rest = queue.takeAllAndClose();
    echoToStdout(rest);
    m_pending.append(rest);
    // Clearing the retry time lets the final write try to open the file at once.
    m_nextOpenAttempt = QDateTime();
    writePending();
    closeFile();
}

bool ZirLog::openFile()
{
    if (m_file->isOpen())
        return true;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // After a failed open, further tries wait until kOpenRetryMs has passed.
    if (m_nextOpenAttempt.isValid() && now < m_nextOpenAttempt)
        return false;
    if (m_file->open(QIODevice::ReadWrite | QIODevice::Append))
        return true;
    m_nextOpenAttempt = now.addMSecs(kOpenRetryMs);
    return false;
}

void ZirLog::writePending()
{
    // If the file can't be opened, the lines stay in m_pending, and run waits at most kOpenRetryMs
    // before trying again.
    if (m_pending.isEmpty() || !openFile())
        return;
    const QStringList lines = m_pending.takeAll();
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    m_file->write(bytes);
    m_file->flush();
    // Checked after every batch, so the file can run one batch past m_maxLogSize before it is
    // archived.
    backupLog();
}

QString ZirLog::backupPath() const
{
    // Two rotations within one second must not replace the earlier archive.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
    QString path = m_backupDir + stamp + QStringLiteral("_debug.zip");
    // If <stamp>_debug.zip exists, the next names tried are <stamp>_1_debug.zip,
    // <stamp>_2_debug.zip and so on.
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = m_backupDir + stamp + QStringLiteral("_%1_debug.zip").arg(n);
    return path;
}

void ZirLog::backupLog()
{
    if (!m_rotateEnabled.load() || m_file->size() < m_maxLogSize.load())
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (m_nextRotateAttempt.isValid() && now < m_nextRotateAttempt)
        return;
    // Closed first so the archive holds every written byte and the file can be removed; the next
    // writePending opens it again, as a new file after a successful archive.
    closeFile();
    const QString zipPath = backupPath();
    // Taken before zipping, to compare against the archived entry's size.
    const qint64 size = QFileInfo(m_file->fileName()).size();
    zipFiles(zipPath, QFileInfoList{QFileInfo(m_file->fileName())});

    // The log file goes only once its archive reads back whole.
    QZipReader reader(zipPath);
    const QVector<QZipReader::FileInfo> entries = reader.fileInfoList();
    const bool archived = reader.status() == QZipReader::NoError && entries.size() == 1
                          && entries.first().filePath == kLogFileName && entries.first().size == size;
    reader.close();
    if (archived) {
        QFile::remove(m_file->fileName());
        return;
    }
    // A bad archive is deleted, and the log file keeps growing until the retry time passes.
    QFile::remove(zipPath);
    m_nextRotateAttempt = now.addSecs(kRotateRetrySeconds);
    qCritical() << Q_FUNC_INFO << "cannot archive the log file, it is kept:" << zipPath;
}

void ZirLog::clearBackLog()
{
    qDebug() << Q_FUNC_INFO << "bgein clear log";
    clearOldBackups(m_backupDir, QDateTime::currentDateTime());
    qDebug() << Q_FUNC_INFO << "end clear log";
}

QDateTime fileCreationTime(const QString &path)
{
    const QFileInfo info(path);
    const QDateTime birth = info.birthTime();
    // Falls back to the modification time where the file system keeps no birth time.
    return birth.isValid() ? birth : info.lastModified();
}

int clearOldBackups(const QString &dir, const QDateTime &now)
{
    int removed = 0;
    const QFileInfoList entries =
        QDir(dir).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsFirst);
    for (const QFileInfo &entry : entries) {
        // Directories are listed but skipped; only files directly in dir are removed.
        if (!entry.isFile())
            continue;
        // A file is kept while its time plus kBackupKeepDays is at or after now; only older files
        // go.
        if (fileCreationTime(entry.absoluteFilePath()).addDays(ZirLog::kBackupKeepDays) >= now)
            continue;
        if (QFile::remove(entry.absoluteFilePath())) {
            ++removed;
            qDebug() << "void ZirLog::clearBackLog()"
                     << "remove log file:" << entry.absoluteFilePath();
        }
    }
    return removed;
}

void logMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QueueUse use;
    // Without a queue, before logQueue exists or after it is destroyed, ordinary messages are
    // dropped, but a fatal one still reaches stderr.
    if (!use.queue() && type != QtFatalMsg)
        return;
    const QString line = formatLogLine(type, context, message, quintptr(QThread::currentThreadId()),
                                       logTimeText(QDateTime::currentMSecsSinceEpoch()));
    if (type == QtFatalMsg) {
        writeFatal(use.queue(), line);
        return;
    }
    if (use.queue())
        use.queue()->append(line);
}

void startLogThread()
{
    ZirLog::instance()->start(QThread::InheritPriority);
}

void stopLogThread()
{
    // Also the atexit hook: after an earlier stop and destroyInstance, it does nothing.
    if (!s_instance)
        return;
    s_instance->stop();
    s_instance->quit();
    s_instance->wait();
    s_instance->closeFile();
    // The destructor's own stop and wait find the thread already finished.
    ZirLog::destroyInstance();
}
