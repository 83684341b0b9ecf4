#include "app/ZirWorkbookFiles.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <atomic>
#include <cerrno>
#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::atomic<ZirWorkbookFiles *> g_files{nullptr};

constexpr qint64 DefaultBlockSize = 4096;
// The largest block written whole: a writer holds up to about two of them per sheet in memory. Larger
// reported sizes (ZFS's 128 KiB records, a network file system's transfer size) fall back to the default, so
// on ZFS a record can be written more than once.
constexpr qint64 MaxBlockSize = 65536;

// The system's code for a disk (or a quota) without room.
bool isNoRoom(int code)
{
#ifdef Q_OS_WIN
    return code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL;
#else
    return code == ENOSPC || code == EDQUOT;
#endif
}

#ifdef Q_OS_WIN
int lastWindowsError()
{
    const DWORD code = GetLastError();
    return code ? int(code) : int(ERROR_WRITE_FAULT);
}
#endif

}  // namespace

std::unique_ptr<QFile> ZirWorkbookFiles::create(const QString &path, QString *reason)
{
    return opened(newFile(path), QIODevice::Truncate, reason);
}

std::unique_ptr<QFile> ZirWorkbookFiles::createTemporary(const QString &templateName, QString *reason)
{
    return opened(newTemporaryFile(templateName), {}, reason);
}

std::unique_ptr<QFile> ZirWorkbookFiles::openWritten(const QString &path, QString *reason)
{
    return opened(newFile(path), QIODevice::ExistingOnly, reason);
}

qint64 ZirWorkbookFiles::blockSize(QFile &file)
{
    const qint64 size = fileBlockSize(file);
    const bool powerOfTwo = size > 0 && (size & (size - 1)) == 0;
    return powerOfTwo && size >= 512 && size <= MaxBlockSize ? size : DefaultBlockSize;
}

bool ZirWorkbookFiles::allocate(QFile &file, qint64 size, QString *reason)
{
    const qint64 from = file.size();
    if (size <= from)
        return true;
    // To the end of a block: allocating from an end inside a block would write zeros into it (btrfs does),
    // and on a copy-on-write disk that block could then not be written again without new room.
    const qint64 block = blockSize(file);
    size = (size + block - 1) / block * block;
    const int rc = allocateBlocks(file, from, size - from);
    if (rc == 0)
        return true;
    if (isNoRoom(rc)) {
        *reason = qt_error_string(rc);
        return false;
    }
    // A file system that does not allocate ahead (or refuses to, as FAT through FUSE does with EPERM):
    // zeros are written instead.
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
}

bool ZirWorkbookFiles::flushAndClose(QFile &file, QString *reason)
{
    bool ok = file.flush();
    if (!ok) {
        *reason = file.errorString();
    } else if (const int rc = syncFile(file)) {
        *reason = qt_error_string(rc);
        ok = false;
    }
    file.close();
    if (ok && file.error() != QFileDevice::NoError) {
        *reason = file.errorString();
        ok = false;
    }
    return ok;
}

bool ZirWorkbookFiles::rename(const QString &from, const QString &to, bool *renamed, QString *reason)
{
    *renamed = false;
    if (const int rc = renameFile(from, to)) {
        *reason = qt_error_string(rc);
        return false;
    }
    *renamed = true;
    if (const int rc = syncFolder(QFileInfo(to).absolutePath())) {
        *reason = qt_error_string(rc);
        return false;
    }
    return true;
}

std::unique_ptr<QFile> ZirWorkbookFiles::newFile(const QString &path)
{
    return std::make_unique<QFile>(path);
}

std::unique_ptr<QFile> ZirWorkbookFiles::newTemporaryFile(const QString &templateName)
{
    // Where the system can, the file has no name at all, so none is left behind should the program end
    // abruptly.
    return std::make_unique<QTemporaryFile>(templateName);
}

int ZirWorkbookFiles::allocateBlocks(QFile &file, qint64 offset, qint64 length)
{
#ifdef Q_OS_WIN
    // Setting the end of a file takes its clusters on the disk.
    return file.resize(offset + length) ? 0 : lastWindowsError();
#else
    return posix_fallocate(file.handle(), offset, length);
#endif
}

int ZirWorkbookFiles::syncFile(QFile &file)
{
#ifdef Q_OS_WIN
    return FlushFileBuffers(HANDLE(_get_osfhandle(file.handle()))) ? 0 : lastWindowsError();
#else
    return fsync(file.handle()) == 0 ? 0 : errno;
#endif
}

int ZirWorkbookFiles::renameFile(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    // Replaces the target and returns only once the move is on the disk.
    if (MoveFileExW(reinterpret_cast<const wchar_t *>(from.utf16()), reinterpret_cast<const wchar_t *>(to.utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    return lastWindowsError();
#else
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0 : errno;
#endif
}

int ZirWorkbookFiles::syncFolder(const QString &folder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    return 0;  // the move was written through
#else
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int rc = fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return rc;
#endif
}

qint64 ZirWorkbookFiles::fileBlockSize(QFile &file)
{
#ifdef Q_OS_WIN
    Q_UNUSED(file);
    return 0;
#else
    struct stat st {};
    return fstat(file.handle(), &st) == 0 ? qint64(st.st_blksize) : 0;
#endif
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
