#include "app/ZirWorkbookFiles.h"

#include <QTemporaryFile>

#include <atomic>

namespace {

std::atomic<ZirWorkbookFiles *> g_files{nullptr};

}  // namespace

ZirRemovedWhenDeleted::~ZirRemovedWhenDeleted()
{
    close();
    remove();
}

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
    // Opened again without a buffer, which QTemporaryFile does not offer.
    const QString name = newTemporaryName(templateName, reason);
    if (name.isEmpty())
        return nullptr;
    std::unique_ptr<QFile> file(new ZirRemovedWhenDeleted(name));
    if (!file->open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        *reason = file->errorString();
        return nullptr;
    }
    return file;
}

QString ZirWorkbookFiles::newTemporaryName(const QString &templateName, QString *reason)
{
    QTemporaryFile named(templateName);
    named.setAutoRemove(false);
    if (!named.open()) {
        *reason = named.errorString();
        return QString();
    }
    return named.fileName();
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
