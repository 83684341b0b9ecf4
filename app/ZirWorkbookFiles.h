#pragma once

#include <QFile>
#include <QString>

#include <memory>

// Makes the files a streamed workbook writes and the calls that take room on the disk or put a file's data
// on it. Every such file and call goes through here, so that a test can put in files that fail the way a
// full, read-only or failing disk does.
class ZirWorkbookFiles
{
public:
    virtual ~ZirWorkbookFiles() = default;

    // A new, empty file at path, open for reading and writing without a buffer (a failed write shows at
    // once); null with the system's reason when it cannot be made.
    virtual std::unique_ptr<QFile> create(const QString &path, QString *reason);
    // The same for a temporary file (a QTemporaryFile of that template), gone when it is deleted. Its
    // name is not to be asked: on Linux asking gives it one on the disk.
    virtual std::unique_ptr<QFile> createTemporary(const QString &templateName, QString *reason);
    // Makes file at least size bytes long with its blocks taken on the disk now, so that writes below size
    // cannot run out of space later; false with the system's reason (a full disk) when it cannot.
    virtual bool allocate(QFile &file, qint64 size, QString *reason);
    // Puts what was written to file on the device, then closes it; false with the system's reason when
    // either fails (a network file system may report a lost write only when the file is closed).
    virtual bool flushAndClose(QFile &file, QString *reason);

    // An existing file that another writer has written, opened for flushAndClose; null with the reason.
    static std::unique_ptr<QFile> openWritten(const QString &path, QString *reason);

    // The files of every workbook streamed from now on; the real ones unless a test has put others in.
    static ZirWorkbookFiles *current();
    // Not owned; null puts the real ones back.
    static void setCurrent(ZirWorkbookFiles *files);

protected:
    // Opens file for reading and writing without a buffer (through QFile's open, which a QTemporaryFile
    // takes as its own); null with the system's reason when it cannot be.
    static std::unique_ptr<QFile> opened(std::unique_ptr<QFile> file, QIODevice::OpenMode extra, QString *reason);
};

// Writes all of data or says why not. A write that stops short (a disk that fills up part way) is tried
// again for the rest, so the reason is the system's, not a short count.
bool zirWriteAll(QIODevice &out, const char *data, qint64 size, QString *reason);
