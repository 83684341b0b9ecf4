#pragma once

// The files of workbooks on a disk with a given number of bytes free, put in for as long as it lives. It wraps
// the real file calls and only adds its failures around them: the files are real files and every call that
// it lets through is the system's own.
//
// Room is counted in blocks (4096 bytes unless set). A write that needs more blocks than are free stops
// short and the next one fails with the system's text for a full disk, as write(2) does. A write into a
// block taken ahead (allocate) or already written costs nothing, but on a copy-on-write disk (btrfs, ZFS)
// a write over a block already written takes a block again, as the new copy does there; room taken ahead
// serves only the first write into each block. There, as btrfs does, allocating from a file's end in the
// middle of a block writes zeros over the rest of that block. Room given back (a file cut short or removed)
// is not counted back.
//
// It can also refuse to make files, as a read-only file system does; refuse to allocate ahead with any
// error; refuse to cut a file short (and then every later write into that file), and fail the flush to the
// device, the close, the rename or the flush of the folder, as a failing or network disk may; refuse one write
// into a workbook's file wherever it goes, even into room taken ahead, and be full from then on, as btrfs may
// when its own metadata takes the last room; fail seeks in temporary files; and give temporary files a name, as
// systems without unnamed temporary files do. It counts the writes tried and logs the flushes and renames in
// their order.

#include "app/ZirWorkbookFiles.h"

#include <QMutex>
#include <QStringList>
#include <QTemporaryFile>

#include <atomic>
#include <cerrno>
#include <limits>
#include <vector>

class ZirFullDisk : public ZirWorkbookFiles
{
public:
    static constexpr qint64 Unlimited = std::numeric_limits<qint64>::max() / 2;

    explicit ZirFullDisk(qint64 freeBytes = Unlimited) : m_free(freeBytes) { ZirWorkbookFiles::setCurrent(this); }
    ~ZirFullDisk() override { ZirWorkbookFiles::setCurrent(nullptr); }

    void setFree(qint64 bytes) { m_free = bytes; }
    qint64 freeBytes() const { return m_free; }
    void setCopyOnWrite(bool cow) { m_cow = cow; }
    bool copyOnWrite() const { return m_cow; }
    void setBlockSize(qint64 bytes) { m_block = bytes; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // The system's error for allocating ahead (EPERM, EOPNOTSUPP ...), given without asking the system; 0
    // lets the real call through.
    void setAllocateError(int error) { m_allocateError = error; }
    // errno of a refused cut of a file (ftruncate, but for temporary files), a failing flush to the device,
    // close, rename or flush of the folder; 0 for none.
    void setTrimError(int error) { m_trimError = error; }
    // After a refused cut, every write into that file fails with the cut's error.
    void setWritesFailAfterRefusedCut(bool fail) { m_failAfterCut = fail; }
    // The next write into a workbook's file (not a temporary one) that starts at or past byte `from` is
    // refused with error, and no block is free after it.
    void refuseOneWrite(qint64 from, int error)
    {
        m_refusedError = error;
        m_refuseFrom = from;
    }
    void setSyncError(int error) { m_syncError = error; }
    void setCloseError(int error) { m_closeError = error; }
    void setRenameError(int error) { m_renameError = error; }
    void setFolderSyncError(int error) { m_folderSyncError = error; }
    void setTemporarySeeksFail(bool fail) { m_seeksFail = fail; }
    void setNamedTemporaries(bool named) { m_named = named; }
    qint64 writesTried() const { return m_tries; }
    qint64 bytesWritten() const { return m_written; }
    // Room taken on the disk: blocks taken by writes and by allocation.
    qint64 bytesTaken() const { return m_taken; }
    int temporariesMade() const { return m_temporaries; }
    int flushes() const { return m_flushes; }
    // "sync FILE", "rename FROM TO", "sync folder FOLDER", in the order they were asked for.
    QStringList events() const
    {
        QMutexLocker lock(&m_mutex);
        return m_events;
    }

protected:
    std::unique_ptr<QFile> newFile(const QString &path) override
    {
        return std::make_unique<File<QFile>>(this, path, false);
    }

    std::unique_ptr<QFile> newTemporaryFile(const QString &templateName) override
    {
        ++m_temporaries;
        return std::make_unique<File<QTemporaryFile>>(this, templateName, true);
    }

    int allocateBlocks(QFile &file, qint64 offset, qint64 length) override
    {
        if (m_allocateError)
            return m_allocateError;
        Blocks *blocks = dynamic_cast<Blocks *>(&file);
        if (!blocks)
            return ZirWorkbookFiles::allocateBlocks(file, offset, length);
        const qint64 first = offset / m_block;
        const qint64 end = (offset + length + m_block - 1) / m_block;
        const bool zeroed = m_cow && offset % m_block != 0;  // the block the file ends in
        qint64 cost = zeroed ? blocks->cost(first, true) : 0;
        for (qint64 b = first; b < end; ++b)
            cost += blocks->state(b) == Blocks::None;
        if (cost * m_block > m_free)
            return ENOSPC;
        if (const int rc = ZirWorkbookFiles::allocateBlocks(file, offset, length))
            return rc;
        for (qint64 b = first; b < end; ++b) {
            if (blocks->state(b) == Blocks::None)
                blocks->set(b, Blocks::Reserved);
        }
        if (zeroed)
            blocks->set(first, Blocks::Written);
        charge(cost);
        return 0;
    }

    int syncFile(QFile &file) override
    {
        ++m_flushes;
        log(QStringLiteral("sync %1").arg(file.fileName()));
        const int rc = ZirWorkbookFiles::syncFile(file);
        return m_syncError ? m_syncError.load() : rc;
    }

    int renameFile(const QString &from, const QString &to) override
    {
        log(QStringLiteral("rename %1 %2").arg(from, to));
        return m_renameError ? m_renameError.load() : ZirWorkbookFiles::renameFile(from, to);
    }

    int syncFolder(const QString &folder) override
    {
        log(QStringLiteral("sync folder %1").arg(folder));
        const int rc = ZirWorkbookFiles::syncFolder(folder);
        return m_folderSyncError ? m_folderSyncError.load() : rc;
    }

    qint64 fileBlockSize(QFile &) override { return m_block; }

private:
    // What each block of a file holds, as the disk counts it.
    class Blocks
    {
    public:
        enum State : unsigned char { None, Reserved, Written };
        virtual ~Blocks() = default;
        State state(qint64 b) const { return b < qint64(m_states.size()) ? State(m_states[size_t(b)]) : None; }
        // The blocks a write into block b takes.
        int cost(qint64 b, bool copyOnWrite) const
        {
            const State s = state(b);
            return s == None || (s == Written && copyOnWrite) ? 1 : 0;
        }
        void set(qint64 b, State s)
        {
            if (b >= qint64(m_states.size()))
                m_states.resize(size_t(b) + 1, None);
            m_states[size_t(b)] = s;
        }
        void cut(qint64 blocks)
        {
            if (blocks < qint64(m_states.size()))
                m_states.resize(size_t(blocks));
        }

    private:
        std::vector<unsigned char> m_states;
    };

    template <typename Base> class File : public Base, public Blocks
    {
    public:
        File(ZirFullDisk *disk, const QString &name, bool temporary) : Base(name), m_disk(disk), m_temporary(temporary) {}

        bool open(QIODevice::OpenMode mode) override
        {
            if (m_disk->m_readOnly) {
                this->setErrorString(qt_error_string(EROFS));
                return false;
            }
            if (!Base::open(mode))
                return false;
            if (m_temporary && m_disk->m_named)
                this->fileName();  // asking gives it a name on the disk
            return true;
        }

        bool seek(qint64 pos) override
        {
            if (m_temporary && m_disk->m_seeksFail) {
                this->setErrorString(qt_error_string(EIO));
                return false;
            }
            return Base::seek(pos);
        }

        bool resize(qint64 size) override
        {
            if (const int error = m_disk->m_trimError; error && !m_temporary) {
                if (m_disk->m_failAfterCut)
                    m_cutError = error;
                this->setErrorString(qt_error_string(error));
                return false;
            }
            if (!Base::resize(size))
                return false;
            cut((size + m_disk->m_block - 1) / m_disk->m_block);
            return true;
        }

        void close() override
        {
            if (!this->isOpen())
                return;
            Base::close();
            const int error = m_disk->m_closeError;
            if (error && !m_temporary) {
                // QFileDevice's error cannot be set from outside: a resize to -1, which the system refuses
                // without touching the file, sets it as a failed close would.
                Base::resize(-1);
                this->setErrorString(qt_error_string(error));
            }
        }

    protected:
        qint64 writeData(const char *data, qint64 len) override
        {
            ++m_disk->m_tries;
            const qint64 block = m_disk->m_block;
            const qint64 at = this->pos();
            if (!m_temporary) {
                qint64 from = m_disk->m_refuseFrom;
                if (from >= 0 && at >= from && m_disk->m_refuseFrom.compare_exchange_strong(from, -1)) {
                    m_disk->m_free = 0;
                    this->setErrorString(qt_error_string(m_disk->m_refusedError));
                    return -1;
                }
                if (m_cutError) {
                    this->setErrorString(qt_error_string(m_cutError));
                    return -1;
                }
            }
            // The bytes that the free blocks take, from the start.
            qint64 free = m_disk->m_free / block;
            qint64 allowed = 0;
            for (qint64 b = at / block; allowed < len; ++b) {
                if (cost(b, m_disk->m_cow) > free)
                    break;
                free -= cost(b, m_disk->m_cow);
                allowed = qMin(len, (b + 1) * block - at);
            }
            if (allowed <= 0) {
                this->setErrorString(qt_error_string(ENOSPC));
                return -1;
            }
            const qint64 n = Base::writeData(data, allowed);
            if (n > 0) {
                for (qint64 b = at / block; b <= (at + n - 1) / block; ++b) {
                    m_disk->charge(cost(b, m_disk->m_cow));
                    set(b, Written);
                }
                m_disk->m_written += n;
            }
            return n;
        }

    private:
        ZirFullDisk *m_disk;
        bool m_temporary;
        int m_cutError = 0;  // of a refused cut, when it fails every later write
    };

    void charge(qint64 blocks)
    {
        m_free -= blocks * m_block;
        m_taken += blocks * m_block;
    }

    void log(const QString &event)
    {
        QMutexLocker lock(&m_mutex);
        m_events << event;
    }

    std::atomic<qint64> m_free;
    std::atomic<qint64> m_block{4096};
    std::atomic<bool> m_cow{false};
    std::atomic<qint64> m_tries{0};
    std::atomic<qint64> m_written{0};
    std::atomic<qint64> m_taken{0};
    std::atomic<bool> m_readOnly{false};
    std::atomic<int> m_allocateError{0};
    std::atomic<int> m_trimError{0};
    std::atomic<bool> m_failAfterCut{false};
    std::atomic<qint64> m_refuseFrom{-1};
    std::atomic<int> m_refusedError{0};
    std::atomic<int> m_syncError{0};
    std::atomic<int> m_closeError{0};
    std::atomic<int> m_renameError{0};
    std::atomic<int> m_folderSyncError{0};
    std::atomic<bool> m_seeksFail{false};
    std::atomic<bool> m_named{false};
    std::atomic<int> m_temporaries{0};
    std::atomic<int> m_flushes{0};
    mutable QMutex m_mutex;
    QStringList m_events;
};
