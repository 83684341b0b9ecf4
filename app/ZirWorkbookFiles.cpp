#include "app/ZirWorkbookFiles.h"

#include <QTemporaryFile>

#include <atomic>
#include <cerrno>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

std::atomic<ZirWorkbookFiles *> g_files{nullptr};

}  // namespace

std::unique_ptr<QFile> ZirWorkbookFiles::create(const QString &path, QString *reason)
{
    return opened(std::make_unique<QFile>(path), QIODevice::Truncate, reason);
}

std::unique_ptr<QFile> ZirWorkbookFiles::createTemporary(const QString &templateName, QString *reason)
{
    // Where the system can, the file has no name at all, so none is left behind should the program end
    // abruptly.
    return opened(std::make_unique<QTemporaryFile>(templateName), {}, reason);
}

bool ZirWorkbookFiles::allocate(QFile &file, qint64 size, QString *reason)
{
    const qint64 from = file.size();
    if (size <= from)
        return true;
#ifdef Q_OS_WIN
    // Setting the end of a file takes its clusters on the disk.
    if (file.resize(size))
        return true;
    *reason = file.errorString();
    return false;
#else
    const int rc = posix_fallocate(file.handle(), from, size - from);
    if (rc == 0)
        return true;
    if (rc != EOPNOTSUPP && rc != ENOSYS && rc != EINVAL) {
        *reason = qt_error_string(rc);
        return false;
    }
    // A file system that cannot allocate ahead: zeros are written instead.
    static const QByteArray zeros(64 * 1024, '\0');
    if (!file.seek(from)) {
        *reason = file.errorString();
        return false;
    }
    for (qint64 left = size - from; left > 0; left -= qMin<qint64>(left, zeros.size())) {
        if (!zirWriteAll(file, zeros.constData(), qMin<qint64>(left, zeros.size()), reason))
            return false;
    }
    return true;
#endif
}

bool ZirWorkbookFiles::flushAndClose(QFile &file, QString *reason)
{
    bool ok = file.flush();
    if (!ok) {
        *reason = file.errorString();
    } else {
#ifdef Q_OS_WIN
        ok = _commit(file.handle()) == 0;
#else
        ok = fsync(file.handle()) == 0;
#endif
        if (!ok)
            *reason = qt_error_string(errno);
    }
    file.close();
    if (ok && file.error() != QFileDevice::NoError) {
        *reason = file.errorString();
        ok = false;
    }
    return ok;
}

std::unique_ptr<QFile> ZirWorkbookFiles::openWritten(const QString &path, QString *reason)
{
    return opened(std::make_unique<QFile>(path), QIODevice::ExistingOnly, reason);
}

std::unique_ptr<QFile> ZirWorkbookFiles::opened(std::unique_ptr<QFile> file, QIODevice::OpenMode extra, QString *reason)
{
    if (!file->open(QIODevice::ReadWrite | QIODevice::Unbuffered | extra)) {
        *reason = file->errorString();
        return nullptr;
    }
    return file;
}

ZirWorkbookFiles *ZirWorkbookFiles::current()
{
    static ZirWorkbookFiles real;
    ZirWorkbookFiles *files = g_files.load();
    return files ? files : &real;
}

void ZirWorkbookFiles::setCurrent(ZirWorkbookFiles *files)
{
    g_files.store(files);
}

bool zirWriteAll(QIODevice &out, const char *data, qint64 size, QString *reason)
{
    for (qint64 done = 0; done < size;) {
        const qint64 n = out.write(data + done, size - done);
        if (n <= 0) {
            *reason = out.errorString();
            return false;
        }
        done += n;
    }
    return true;
}
