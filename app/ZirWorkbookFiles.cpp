#include "app/ZirWorkbookFiles.h"

#include <QTemporaryFile>

#include <atomic>

namespace {

std::atomic<ZirWorkbookFiles *> g_files{nullptr};

}  // namespace


std::unique_ptr<QFile> ZirWorkbookFiles::create(const QString &path, QString *reason)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered)) {
        *reason = file->errorString();
        return nullptr;
    }
    return file;
}

std::unique_ptr<QFile> ZirWorkbookFiles::createTemporary(const QString &templateName, QString *reason)
{
    // Opened through QFile's open, as QTemporaryFile offers no unbuffered open of its own. Where the system
    // can, the file has no name at all, so none is left behind should the program end abruptly.
    std::unique_ptr<QFile> file(new QTemporaryFile(templateName));
    if (!file->open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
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
    qint64 done = 0;
    int idle = 0;
    while (done < size) {
        const qint64 n = out.write(data + done, size - done);
        if (n < 0) {
            *reason = out.errorString();
            return false;
        }
        // Nothing written twice in a row and no error: give up rather than spin.
        idle = n == 0 ? idle + 1 : 0;
        if (idle == 2) {
            *reason = out.errorString();
            return false;
        }
        done += n;
    }
    return true;
}
