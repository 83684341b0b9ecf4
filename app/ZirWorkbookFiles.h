#pragma once

#include <QFile>
#include <QString>

#include <memory>

// Makes the files a workbook is written to and makes the calls that take room on the disk, put a file's data
// on the device and give it its name. Every such file and call goes through here. The system calls themselves
// sit behind the protected virtual functions, so that a test can wrap them and make them fail the way a full,
// copy-on-write, read-only or failing disk does, while the logic around them stays the real one.
class ZirWorkbookFiles
{
public:
    virtual ~ZirWorkbookFiles() = default;

    // A new, empty file at path, open for reading and writing without a buffer (a failed write shows at
    // once); null with the system's reason when it cannot be made.
    std::unique_ptr<QFile> create(const QString &path, QString *reason);
    // The same for a temporary file (a QTemporaryFile of that template), gone when it is deleted. Its
    // name is not to be asked: on Linux asking gives it one on the disk.
    std::unique_ptr<QFile> createTemporary(const QString &templateName, QString *reason);
    // An existing file that another writer has written, opened for flushAndClose; null with the reason.
    std::unique_ptr<QFile> openWritten(const QString &path, QString *reason);

    // The block size of file's file system: data written in whole blocks of it, each block once, needs no
    // room beyond what allocate() took, even where a rewrite takes new blocks (copy-on-write file systems).
    // A power of two from 512 to 65536.
    qint64 blockSize(QFile &file);
    // Makes file at least size bytes long, to the end of a block, with its blocks taken on the disk now, so
    // that first writes below size cannot run out of space later; false with the system's reason when the
    // disk has no room. Where the file system refuses to allocate ahead for any other reason, zeros are
    // written instead.
    bool allocate(QFile &file, qint64 size, QString *reason);
    // Puts what was written to file on the device, then closes it; false with the system's reason when
    // either fails (a network file system may report a lost write only when the file is closed).
    bool flushAndClose(QFile &file, QString *reason);
    // Gives the file at from the name to, replacing a file of that name, and puts the folder on the device so
    // that the new name outlives a power cut. False with the system's reason; a refused rename leaves both
    // files as they were, a folder that cannot be put on the device leaves the file under its new name.
    bool rename(const QString &from, const QString &to, bool *renamed, QString *reason);

    // The files of every workbook written from now on; the real ones unless a test has put others in.
    static ZirWorkbookFiles *current();
    // Not owned; null puts the real ones back.
    static void setCurrent(ZirWorkbookFiles *files);

protected:
    // The file objects: a QFile for path, a QTemporaryFile of the template.
    virtual std::unique_ptr<QFile> newFile(const QString &path);
    virtual std::unique_ptr<QFile> newTemporaryFile(const QString &templateName);
    // The system calls, each returning 0 or the system's error code (errno; on Windows GetLastError's), which
    // qt_error_string() explains.
    virtual int allocateBlocks(QFile &file, qint64 offset, qint64 length);  // posix_fallocate
    virtual int syncFile(QFile &file);                                      // fsync
    virtual int renameFile(const QString &from, const QString &to);         // rename, replacing
    virtual int syncFolder(const QString &folder);                          // fsync of the folder
    virtual qint64 fileBlockSize(QFile &file);                              // st_blksize, 0 when unknown

private:
    // Opens file for reading and writing without a buffer (through QFile's open, which a QTemporaryFile
    // takes as its own); null with the system's reason when it cannot be.
    static std::unique_ptr<QFile> opened(std::unique_ptr<QFile> file, QIODevice::OpenMode extra, QString *reason);
};

// Writes all of data or says why not. A write that stops short (a disk that fills up part way) is tried
// again for the rest, so the reason is the system's, not a short count.
bool zirWriteAll(QIODevice &out, const char *data, qint64 size, QString *reason);
