#include "app/ZirWorkbookFiles.h"

#include <QTemporaryFile>

#include <atomic>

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
