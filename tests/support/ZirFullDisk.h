#pragma once

// The files of streamed workbooks on a disk with a given number of bytes free, put in for as long as it
// lives: a write that would grow a file beyond them stops short and the next one fails with the system's
// text for a full disk, as write(2) does; room taken ahead (allocate) counts at once, and writes inside a
// file's size cost nothing. It can also refuse to make files, as a read-only file system does; fail the
// flush to the device or the close, as a failing or network disk may; fail seeks in temporary files; and
// give temporary files a name, as systems without unnamed temporary files do. It counts the writes tried,
// so a test can see what a full disk costs.

#include "app/ZirWorkbookFiles.h"

#include <QTemporaryFile>

#include <atomic>
#include <cerrno>
#include <limits>

class ZirFullDisk : public ZirWorkbookFiles
{
public:
    static constexpr qint64 Unlimited = std::numeric_limits<qint64>::max() / 2;

    explicit ZirFullDisk(qint64 freeBytes = Unlimited) : m_free(freeBytes) { ZirWorkbookFiles::setCurrent(this); }
    ~ZirFullDisk() override { ZirWorkbookFiles::setCurrent(nullptr); }

    void setFree(qint64 bytes) { m_free = bytes; }
    qint64 freeBytes() const { return m_free; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // errno of a failing flush to the device, or of a failing close; 0 for none.
    void setSyncError(int error) { m_syncError = error; }
    void setCloseError(int error) { m_closeError = error; }
    void setTemporarySeeksFail(bool fail) { m_seeksFail = fail; }
    void setNamedTemporaries(bool named) { m_named = named; }
    qint64 writesTried() const { return m_tries; }
    qint64 bytesWritten() const { return m_written; }
    // Room taken on the disk: files grown by writes or by allocation (what a removed file gave back is not
    // counted back).
    qint64 bytesTaken() const { return m_taken; }
    int temporariesMade() const { return m_temporaries; }
    int flushes() const { return m_flushes; }

    std::unique_ptr<QFile> create(const QString &path, QString *reason) override
    {
        if (m_readOnly) {
            *reason = qt_error_string(EROFS);
            return nullptr;
        }
        std::unique_ptr<QFile> file(new File<QFile>(this, path, false));
        return opened(std::move(file), QIODevice::Truncate, reason);
    }

    std::unique_ptr<QFile> createTemporary(const QString &templateName, QString *reason) override
    {
        if (m_readOnly) {
            *reason = qt_error_string(EROFS);
            return nullptr;
        }
        ++m_temporaries;
        std::unique_ptr<QFile> file(new File<QTemporaryFile>(this, templateName, true));
        file = opened(std::move(file), {}, reason);
        if (file && m_named)
            file->fileName();  // asking gives it a name on the disk
        return file;
    }

    bool allocate(QFile &file, qint64 size, QString *reason) override
    {
        const qint64 growth = size - file.size();
        if (growth <= 0)
            return true;
        if (growth > m_free) {
            *reason = qt_error_string(ENOSPC);
            return false;
        }
        m_free -= growth;
        m_taken += growth;
        if (!file.resize(size)) {
            *reason = file.errorString();
            return false;
        }
        return true;
    }

    bool flushAndClose(QFile &file, QString *reason) override
    {
        ++m_flushes;
        const bool closed = ZirWorkbookFiles::flushAndClose(file, reason);
        const int error = m_syncError ? m_syncError.load() : m_closeError.load();
        if (error) {
            *reason = qt_error_string(error);
            return false;
        }
        return closed;
    }

private:
    template <typename Base> class File : public Base
    {
    public:
        File(ZirFullDisk *disk, const QString &name, bool temporary) : Base(name), m_disk(disk), m_temporary(temporary) {}

        bool seek(qint64 pos) override
        {
            if (m_temporary && m_disk->m_seeksFail) {
                this->setErrorString(qt_error_string(EIO));
                return false;
            }
            return Base::seek(pos);
        }

    protected:
        qint64 writeData(const char *data, qint64 len) override
        {
            ++m_disk->m_tries;
            const qint64 growth = qMax<qint64>(0, this->pos() + len - this->size());
            const qint64 allowed = growth <= m_disk->m_free.load() ? len : len - growth + m_disk->m_free.load();
            if (allowed <= 0) {
                this->setErrorString(qt_error_string(ENOSPC));
                return -1;
            }
            const qint64 n = Base::writeData(data, allowed);
            if (n > 0) {
                const qint64 grown = qMax<qint64>(0, n - (len - growth));
                m_disk->m_free -= grown;
                m_disk->m_taken += grown;
                m_disk->m_written += n;
            }
            return n;
        }

    private:
        ZirFullDisk *m_disk;
        bool m_temporary;
    };

    std::atomic<qint64> m_free;
    std::atomic<qint64> m_tries{0};
    std::atomic<qint64> m_written{0};
    std::atomic<qint64> m_taken{0};
    std::atomic<bool> m_readOnly{false};
    std::atomic<int> m_syncError{0};
    std::atomic<int> m_closeError{0};
    std::atomic<bool> m_seeksFail{false};
    std::atomic<bool> m_named{false};
    std::atomic<int> m_temporaries{0};
    std::atomic<int> m_flushes{0};
};
