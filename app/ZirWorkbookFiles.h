#pragma once

#include <QFile>
#include <QString>

#include <memory>

// Makes the files a streamed workbook writes. Every such file comes from here, so that a test can put in
// files that fail the way a full or read-only disk does.
class ZirWorkbookFiles
{
public:
    virtual ~ZirWorkbookFiles() = default;

    // A new, empty file at path, open for reading and writing without a buffer (a failed write shows at
    // once); null with the system's reason when it cannot be made.
    virtual std::unique_ptr<QFile> create(const QString &path, QString *reason);
    // The same for a uniquely named file from a QTemporaryFile template, removed when it is deleted.
    virtual std::unique_ptr<QFile> createTemporary(const QString &templateName, QString *reason);

    // A name for a new file from a QTemporaryFile template, made empty on the disk; empty with the
    // system's reason when it cannot be.
    static QString newTemporaryName(const QString &templateName, QString *reason);

    // The files of every workbook streamed from now on; the real ones unless a test has put others in.
    static ZirWorkbookFiles *current();
    // Not owned; null puts the real ones back.
    static void setCurrent(ZirWorkbookFiles *files);
};

// A file that is removed when it is deleted.
class ZirRemovedWhenDeleted : public QFile
{
public:
    using QFile::QFile;
    ~ZirRemovedWhenDeleted() override;
};

// Writes all of data or says why not. A write that stops short (a disk that fills up part way) is tried
// again for the rest, so the reason is the system's, not a short count.
bool zirWriteAll(QIODevice &out, const char *data, qint64 size, QString *reason);
