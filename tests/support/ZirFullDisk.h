#pragma once

// The files of streamed workbooks on a disk with a given number of bytes free, put in for as long as it
// lives: a write beyond them stops short and the next one fails with the system's text for a full disk,
// as write(2) does. It can also refuse to make files, as a read-only file system does. It counts the
// writes tried, so a test can see what a full disk costs.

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
    qint64 writesTried() const { return m_tries; }
    qint64 bytesWritten() const { return m_written; }
    int temporariesMade() const { return m_temporaries; }

    std::unique_ptr<QFile> create(const QString &path, QString *reason) override
    {
        if (m_readOnly) {
            *reason = qt_error_string(EROFS);
            return nullptr;
        }
        std::unique_ptr<QFile> file(new File<QFile>(this, path));
        return opened(std::move(file), QIODevice::Truncate, reason);
    }

    std::unique_ptr<QFile> createTemporary(const QString &templateName, QString *reason) override
    {
        if (m_readOnly) {
            *reason = qt_error_string(EROFS);
            return nullptr;
        }
        ++m_temporaries;
        std::unique_ptr<QFile> file(new File<QTemporaryFile>(this, templateName));
        return opened(std::move(file), {}, reason);
    }

private:
    template <typename Base> class File : public Base
    {
    public:
        File(ZirFullDisk *disk, const QString &name) : Base(name), m_disk(disk) {}

    protected:
        qint64 writeData(const char *data, qint64 len) override
        {
            ++m_disk->m_tries;
            const qint64 allowed = qMin(len, m_disk->m_free.load());
            if (allowed <= 0) {
                this->setErrorString(qt_error_string(ENOSPC));
                return -1;
            }
            const qint64 n = Base::writeData(data, allowed);
            if (n > 0) {
                m_disk->m_free -= n;
                m_disk->m_written += n;
            }
            return n;
        }

    private:
        ZirFullDisk *m_disk;
    };

    std::atomic<qint64> m_free;
    std::atomic<qint64> m_tries{0};
    std::atomic<qint64> m_written{0};
    std::atomic<bool> m_readOnly{false};
    std::atomic<int> m_temporaries{0};
};
