/*
 * Simulates a serial module on a pseudo-terminal: the product opens the slave side by name, while
 * a worker on its own thread reads requests from the master side, answers them from scripted
 * replies or a register map, plays scripted frame streams, and writes all output at a paced byte
 * rate. The test's thread and the worker share one Shared block behind a single mutex. Until
 * start() succeeds there is no worker, so setWriteInterval and closeFarEnd do nothing; the
 * destructor has the worker close both descriptors before its thread stops.
 */
#include "tests/support/ZirSimModule.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <climits>
#include <cmath>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

// Address in bits 8-15, command in the low byte, so each address and command pair has its own
// reply or stream script.
quint32 replyKey(quint8 address, quint8 cmd)
{
    return (quint32(address) << 8) | cmd;
}

// Address above a 16-bit register number, so the same register number on two addresses is stored
// apart.
quint32 registerKey(quint8 address, quint16 reg)
{
    return (quint32(address) << 16) | reg;
}

// CPU time of the calling thread; accountCpu runs on the worker, so the recorded value is the
// worker's own cost.
qint64 threadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

} // namespace

struct ZirSimModule::Shared
{
    struct StreamScript
    {
        QVector<QByteArray> frames;
        double fps = 0;
    };
    struct Delayed
    {
        qint64 dueMs;
        QByteArray bytes;
    };

    mutable QMutex mutex;
    int masterFd = -1;
    int slaveFd = -1;
    QString slaveName;
    bool closed = false;

    QHash<quint32, QByteArray> replies;
    QHash<quint32, quint32> registers;
    QHash<quint32, StreamScript> streamScripts;

    // Scripted frames repeat in a loop; streamProduced counts the frames due since streamStartMs,
    // skipped ones included, while streamedTotal counts frames actually queued and is never reset
    // by a new stream.
    QVector<QByteArray> streamFrames;
    double fps = 0;
    bool streaming = false;
    qint64 streamStartMs = 0;
    qint64 streamProduced = 0;
    int streamIndex = 0;
    int streamedTotal = 0;

    // Bytes waiting for the pacer; rate is bytes per second, tokens the pacer's budget, chunk the
    // most bytes handed to one write call.
    QByteArray out;
    QVector<Delayed> delayed;
    int rate = 300000;
    double tokens = 0;
    int chunk = 4096;

    QVector<zirsim::Request> requests;
    QByteArray garbage;
    int corrupt = 0;
    bool silent = false;
    int replyDelayMs = 0;
    bool duplicate = false;
    struct RegisterFaultScript
    {
        int fault = 0;
        int count = -1; // requests still to fail; -1: all
    };
    // failNext and failNextFault take precedence over these per-register faults for the next
    // failNext register requests.
    QHash<quint32, RegisterFaultScript> registerFaults;
    int failNext = 0;
    int failNextFault = 0;

    qint64 cpuNs = 0;
    QElapsedTimer clock;

    // Appends a frame to the output with the configured faults (caller holds the lock).
    QByteArray withFaults(QByteArray frame)
    {
        // XOR on the last byte spoils the CRC of the next `corrupt` frames only, but the garbage
        // prefix goes before every frame.
        if (corrupt > 0 && frame.size() >= 2) {
            frame[frame.size() - 1] = char(frame.at(frame.size() - 1) ^ 0x5A);
            --corrupt;
        }
        return garbage + frame;
    }

    void startStreamLocked(const QVector<QByteArray> &frames, double framesPerSecond)
    {
        streamFrames = frames;
        fps = framesPerSecond;
        // Empty frames or a non-positive rate leave the stream off, which also keeps tick from
        // taking a modulo by zero frames.
        streaming = !frames.isEmpty() && framesPerSecond > 0;
        // Timing restarts here, so a new stream's due count starts at zero instead of catching up
        // on time already passed.
        streamStartMs = clock.elapsed();
        streamProduced = 0;
        streamIndex = 0;
    }
};

// Lives on the module's thread: reads requests, answers them, generates the stream and paces the output.
class ZirSimWorker : public QObject
{
    Q_OBJECT
public:
    explicit ZirSimWorker(ZirSimModule::Shared *shared)
        : m_s(shared)
    {
    }

public slots:
    void begin()
    {
        // Made here rather than in the constructor, so the notifier and timer belong to the
        // worker's thread, where begin runs.
        m_notifier = new QSocketNotifier(m_s->masterFd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &ZirSimWorker::onReadable);
        m_timer = new QTimer(this);
        m_timer->setTimerType(Qt::PreciseTimer);
        m_timer->setInterval(1);
        connect(m_timer, &QTimer::timeout, this, &ZirSimWorker::tick);
        m_timer->start();
        // The pacer first earns tokens only for time since begin.
        m_lastTickMs = m_s->clock.elapsed();
    }

    void closeEnds()
    {
        // The notifier goes before the descriptor is closed, so it never watches a closed
        // descriptor.
        delete m_notifier;
        m_notifier = nullptr;
        QMutexLocker lock(&m_s->mutex);
        if (m_s->masterFd >= 0)
            ::close(m_s->masterFd);
        if (m_s->slaveFd >= 0)
            ::close(m_s->slaveFd);
        m_s->masterFd = -1;
        m_s->slaveFd = -1;
        // closed makes every later tick return at once; dropping queued and delayed bytes means
        // nothing more is written.
        m_s->closed = true;
        m_s->streaming = false;
        m_s->out.clear();
        m_s->delayed.clear();
    }

    void setInterval(int ms)
    {
        if (m_timer)
            m_timer->setInterval(ms);
    }

    void finish()
    {
        if (m_timer)
            m_timer->stop();
        closeEnds();
    }

private slots:
    void onReadable()
    {
        char buf[4096];
        // Drains the non-blocking master until read gives nothing, then parses once; masterFd is
        // fetched under the lock each round because closeEnds may have reset it to -1.
        for (;;) {
            int fd;
            {
                QMutexLocker lock(&m_s->mutex);
                fd = m_s->masterFd;
            }
            if (fd < 0)
                return;
            const ssize_t n = ::read(fd, buf, sizeof(buf));
            if (n <= 0) {
                // EIO while no one holds the slave open cannot happen (the module keeps one); stop on errors.
                if (n < 0 && errno != EAGAIN && errno != EINTR && m_notifier)
                    m_notifier->setEnabled(false);
                break;
            }
            m_rx.append(buf, int(n));
        }
        parseRequests();
        accountCpu();
    }

    void tick()
    {
        QMutexLocker lock(&m_s->mutex);
        if (m_s->closed)
            return;
        const qint64 now = m_s->clock.elapsed();
        // Delayed replies that are due.
        for (int i = 0; i < m_s->delayed.size();) {
            if (m_s->delayed.at(i).dueMs <= now) {
                m_s->out += m_s->delayed.at(i).bytes;
                m_s->delayed.removeAt(i);
            } else {
                ++i;
            }
        }
        // Stream frames that are due; no more than a second of output is queued.
        if (m_s->streaming && !m_s->silent) {
            // Due frames = elapsed ms * fps / 1000, rounded down: at 50 fps, 130 ms after the
            // start 6 frames are due.
            const qint64 due = qint64(std::floor((now - m_s->streamStartMs) * m_s->fps / 1000.0));
            // Stops adding once out already holds rate bytes, one second of output, so a slow line
            // cannot make the queue grow without end.
            while (m_s->streamProduced < due && m_s->out.size() < m_s->rate) {
                m_s->out += m_s->withFaults(m_s->streamFrames.at(m_s->streamIndex));
                m_s->streamIndex = (m_s->streamIndex + 1) % m_s->streamFrames.size();
                ++m_s->streamProduced;
                ++m_s->streamedTotal;
            }
            if (m_s->streamProduced < due)
                m_s->streamProduced = due; // the line is saturated: frames beyond it are skipped
        }
        // Paced output: a token bucket of at most two ticks' (and at least 10 ms) worth of bytes.
        const double elapsed = double(now - m_lastTickMs) / 1000.0;
        m_lastTickMs = now;
        // Bucket cap: rate times the larger of 10 ms and two timer intervals, and at least 64
        // bytes; at 300000 B/s and a 1 ms interval that is 3000 bytes.
        const double cap = std::max(64.0, m_s->rate * std::max(10, 2 * m_timer->interval()) / 1000.0);
        m_s->tokens = std::min(cap, m_s->tokens + elapsed * m_s->rate);
        while (!m_s->out.isEmpty() && m_s->tokens >= 1.0) {
            // Each write spends whole tokens, bounded by the queued bytes and the chunk size; a
            // short or refused write leaves the rest queued for a later tick.
            const int n = std::min({int(m_s->tokens), m_s->out.size(), m_s->chunk});
            const ssize_t w = ::write(m_s->masterFd, m_s->out.constData(), size_t(n));
            if (w <= 0)
                break;
            m_s->out.remove(0, int(w));
            m_s->tokens -= double(w);
            if (m_s->chunk < 16)
                break; // small pieces: one per tick, so the reader sees them apart
        }
        // Released first because accountCpu takes the same non-recursive mutex.
        lock.unlock();
        accountCpu();
    }

private:
    void accountCpu()
    {
        const qint64 now = threadCpuNs();
        QMutexLocker lock(&m_s->mutex);
        m_s->cpuNs = now;
    }

    void parseRequests()
    {
        for (;;) {
            // Skips to the next start byte; a buffer without one is all noise and is dropped.
            const int head = m_rx.indexOf(char(0xA5));
            if (head < 0) {
                m_rx.clear();
                return;
            }
            m_rx.remove(0, head);
            // The first seven bytes hold the header, and the length is only readable once they are
            // all there.
            if (m_rx.size() < 7)
                return;
            const quint8 cmd = quint8(m_rx.at(3));
            const quint16 length = quint16((quint8(m_rx.at(5)) << 8) | quint8(m_rx.at(6)));
            // Listed no-data commands are header plus CRC only, 9 bytes, whatever their length
            // field says.
            const int payloadSize = zirsim::isNoDataRequest(cmd) ? 0 : length;
            const int total = payloadSize + 9;
            if (m_rx.size() < total)
                return;
            zirsim::Request r;
            r.raw = m_rx.left(total);
            r.address = quint8(m_rx.at(1));
            r.cmd = cmd;
            r.length = length;
            r.payload = m_rx.mid(7, payloadSize);
            const quint16 crc = quint16((quint8(r.raw.at(total - 2)) << 8) | quint8(r.raw.at(total - 1)));
            // Commands 0x03 and 0x04 with a CRC of zero are accepted as they are; any other frame
            // must match crc16 of every byte before its CRC.
            const bool registerFrame = (cmd == 0x03 || cmd == 0x04) && crc == 0;
            r.crcOk = registerFrame || crc == zirsim::crc16(r.raw.left(total - 2));
            m_rx.remove(0, total);
            handle(r);
        }
    }

    void handle(const zirsim::Request &r)
    {
        QMutexLocker lock(&m_s->mutex);
        // Every parsed request is recorded, including bad or ignored ones, so a test can inspect
        // exactly what was sent.
        m_s->requests.append(r);
        if (m_s->silent || !r.crcOk)
            return;
        const quint32 key = replyKey(r.address, r.cmd);
        const auto script = m_s->streamScripts.constFind(key);
        // A scripted start command restarts its stream from frame 0 each time it arrives, and can
        // still get a fixed reply as well.
        if (script != m_s->streamScripts.constEnd())
            m_s->startStreamLocked(script->frames, script->fps);
        if (r.cmd == 0x02)
            m_s->streaming = false;

        QByteArray payload;
        bool answer = false;
        const auto reply = m_s->replies.constFind(key);
        // A fixed reply for this address and command wins over register handling.
        if (reply != m_s->replies.constEnd()) {
            payload = *reply;
            answer = true;
        } else if ((r.cmd == 0x04 || r.cmd == 0x03) && registerAddressBytes(r) > 0) {
            int fault = ZirSimModule::RegisterOk;
            // failNext is spent one per register request, whatever the register, before any
            // per-register fault is looked at.
            if (m_s->failNext > 0) {
                --m_s->failNext;
                fault = m_s->failNextFault;
            } else {
                const auto f = m_s->registerFaults.find(registerKey(r.address, requestRegister(r)));
                if (f != m_s->registerFaults.end()) {
                    fault = f->fault;
                    // A positive count runs down and drops the fault at zero; -1 never changes, so
                    // that fault stays.
                    if (f->count > 0 && --f->count == 0)
                        m_s->registerFaults.erase(f);
                }
            }
            if (fault == ZirSimModule::RegisterNoReply)
                return;
            if (fault == ZirSimModule::RegisterStatus) {
                // Refused: nothing is read or stored.
                payload = r.cmd == 0x04 ? QByteArray("\x01\x00", 2) : QByteArray(1, '\x01');
                answer = true;
            } else {
                answer = registerAccess(r, &payload);
            }
        }
        if (!answer)
            return;
        // A duplicate goes through withFaults separately: with corrupt at 1 only the first copy's
        // CRC is spoiled, and garbage goes before both.
        QByteArray bytes = m_s->withFaults(zirsim::frame(r.address, r.cmd, payload));
        if (m_s->duplicate)
            bytes += m_s->withFaults(zirsim::frame(r.address, r.cmd, payload));
        // Faults are applied now; tick moves the finished bytes into out once the delay has
        // passed.
        if (m_s->replyDelayMs > 0)
            m_s->delayed.append({m_s->clock.elapsed() + m_s->replyDelayMs, bytes});
        else
            m_s->out += bytes;
    }

    // Address bytes of a register frame's payload (0 when it is no register frame).
    static int registerAddressBytes(const zirsim::Request &r)
    {
        const QByteArray &p = r.payload;
        if (p.size() < 2)
            return 0;
        // For 0x04 everything before the last byte is address; for 0x03 the address is one byte
        // when the payload is exactly 2 + count long, else two. Payload {0x10, 0x02, lo, hi} is 4
        // = 2 + 2 bytes: address 0x10, count 2.
        const int addrBytes = r.cmd == 0x04 ? p.size() - 1 : (p.size() == 2 + quint8(p.at(1)) ? 1 : 2);
        // Addresses longer than two bytes, or a payload with no count byte, make it no register
        // frame.
        return (addrBytes < 1 || addrBytes > 2 || p.size() < addrBytes + 1) ? 0 : addrBytes;
    }

    static quint16 requestRegister(const zirsim::Request &r)
    {
        quint16 reg = 0;
        // Address bytes are big-endian: {0x01, 0x20} is register 0x0120.
        for (int i = 0; i < registerAddressBytes(r); ++i)
            reg = quint16((reg << 8) | quint8(r.payload.at(i)));
        return reg;
    }

    // Register frames: payload = register address (1 or 2 bytes), byte count, and for a write the data
    // least significant byte first. Read reply: status 0, count, value; write reply: status 0.
    bool registerAccess(const zirsim::Request &r, QByteArray *reply)
    {
        const QByteArray &p = r.payload;
        const int addrBytes = registerAddressBytes(r);
        if (addrBytes == 0)
            return false;
        const quint16 reg = requestRegister(r);
        const int count = quint8(p.at(addrBytes));
        const quint32 key = registerKey(r.address, reg);
        if (r.cmd == 0x04) {
            const quint32 value = m_s->registers.value(key);
            reply->append(char(0));
            reply->append(char(count));
            // Returns count bytes of the stored value, least significant first, with zeros past
            // the fourth; an unset register reads 0.
            for (int i = 0; i < count; ++i)
                reply->append(char(i < 4 ? (value >> (8 * i)) & 0xFF : 0));
        } else {
            quint32 value = 0;
            // Takes at most four data bytes and stops at the payload's end; the whole stored value
            // is replaced, so a one-byte write clears the upper bytes.
            for (int i = 0; i < count && i < 4 && addrBytes + 1 + i < p.size(); ++i)
                value |= quint32(quint8(p.at(addrBytes + 1 + i))) << (8 * i);
            m_s->registers.insert(key, value);
            reply->append(char(0));
        }
        return true;
    }

    ZirSimModule::Shared *m_s;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_timer = nullptr;
    QByteArray m_rx;
    qint64 m_lastTickMs = 0;
};

ZirSimModule::ZirSimModule()
    : m_shared(new Shared)
{
    m_shared->clock.start();
}

ZirSimModule::~ZirSimModule()
{
    if (m_thread) {
        // Blocks until finish has closed the descriptors on the worker's thread; only then are the
        // thread stopped and the worker deleted.
        QMetaObject::invokeMethod(m_worker, "finish", Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
        delete m_worker;
        delete m_thread;
    }
}

bool ZirSimModule::start()
{
    // Non-blocking, so onReadable's drain loop ends on EAGAIN rather than stalling the worker's
    // thread.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        if (master >= 0)
            ::close(master);
        return false;
    }
    char name[128] = {};
    if (ptsname_r(master, name, sizeof(name)) != 0) {
        ::close(master);
        return false;
    }
    // The module keeps one slave descriptor open, so the port can be closed and opened again by the
    // product without the master end seeing a hang-up.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave < 0) {
        ::close(master);
        return false;
    }
    termios tio{};
    tcgetattr(slave, &tio);
    // Raw mode, so frame bytes pass without echo, line editing or newline translation.
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->masterFd = master;
        m_shared->slaveFd = slave;
        m_shared->slaveName = QString::fromLocal8Bit(name);
    }
    m_thread = new QThread;
    m_worker = new ZirSimWorker(m_shared.get());
    m_worker->moveToThread(m_thread);
    m_thread->start();
    // Waits for begin, so the notifier and timer exist when start returns.
    QMetaObject::invokeMethod(m_worker, "begin", Qt::BlockingQueuedConnection);
    return true;
}

QString ZirSimModule::portName() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->slaveName;
}

void ZirSimModule::setReply(quint8 address, quint8 cmd, const QByteArray &payload)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->replies.insert(replyKey(address, cmd), payload);
}

void ZirSimModule::clearReply(quint8 address, quint8 cmd)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->replies.remove(replyKey(address, cmd));
}

void ZirSimModule::setRegister(quint8 address, quint16 reg, quint32 value)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->registers.insert(registerKey(address, reg), value);
}

quint32 ZirSimModule::registerValue(quint8 address, quint16 reg) const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->registers.value(registerKey(address, reg));
}

void ZirSimModule::scriptStream(quint8 address, quint8 startCmd, const QVector<QByteArray> &frames,
                                double framesPerSecond)
{
    QMutexLocker lock(&m_shared->mutex);
    // Takes effect when the matching request arrives; a script already set for this key is
    // replaced.
    m_shared->streamScripts.insert(replyKey(address, startCmd), {frames, framesPerSecond});
}

void ZirSimModule::startStream(const QVector<QByteArray> &frames, double framesPerSecond)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->startStreamLocked(frames, framesPerSecond);
}

void ZirSimModule::stopStream()
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->streaming = false;
}

bool ZirSimModule::isStreaming() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->streaming;
}

int ZirSimModule::streamedFrames() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->streamedTotal;
}

void ZirSimModule::sendRaw(const QByteArray &bytes)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->out += bytes;
}

void ZirSimModule::setBytesPerSecond(int rate)
{
    QMutexLocker lock(&m_shared->mutex);
    // At least 1, so the pacer always earns tokens and the stream cap in tick is never zero.
    m_shared->rate = std::max(1, rate);
}

void ZirSimModule::setWriteInterval(int ms)
{
    if (m_worker)
        QMetaObject::invokeMethod(m_worker, "setInterval", Qt::BlockingQueuedConnection, Q_ARG(int, std::max(1, ms)));
}

// Idle means nothing queued and no delayed reply pending; a running stream may refill the queue at
// the next tick.
bool ZirSimModule::waitUntilIdle(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        {
            QMutexLocker lock(&m_shared->mutex);
            if (m_shared->out.isEmpty() && m_shared->delayed.isEmpty())
                return true;
        }
        QThread::msleep(2);
    }
    return false;
}

QVector<zirsim::Request> ZirSimModule::requests() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->requests;
}

int ZirSimModule::requestCount() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->requests.size();
}

void ZirSimModule::clearRequests()
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->requests.clear();
}

void ZirSimModule::setGarbage(const QByteArray &garbage)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->garbage = garbage;
}

void ZirSimModule::corruptNextCrc(int frames)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->corrupt = frames;
}

void ZirSimModule::setWriteChunk(int bytes)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->chunk = std::max(1, bytes);
}

void ZirSimModule::failRegister(quint8 address, quint16 reg, RegisterFault fault, int count)
{
    QMutexLocker lock(&m_shared->mutex);
    // RegisterOk or a count of 0 clears the fault; any negative count fails every request.
    if (fault == RegisterOk || count == 0)
        m_shared->registerFaults.remove(registerKey(address, reg));
    else
        m_shared->registerFaults.insert(registerKey(address, reg), {fault, count < 0 ? -1 : count});
}

void ZirSimModule::failNextRegisterRequests(int n, RegisterFault fault)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->failNext = qMax(0, n);
    m_shared->failNextFault = fault;
}

void ZirSimModule::setSilent(bool silent)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->silent = silent;
}

void ZirSimModule::setReplyDelay(int ms)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->replyDelayMs = ms;
}

void ZirSimModule::setDuplicateReplies(bool duplicate)
{
    QMutexLocker lock(&m_shared->mutex);
    m_shared->duplicate = duplicate;
}

void ZirSimModule::closeFarEnd()
{
    if (m_worker)
        QMetaObject::invokeMethod(m_worker, "closeEnds", Qt::BlockingQueuedConnection);
}

// The value recorded at the worker's last read or tick, not a live reading.
double ZirSimModule::threadCpuMs() const
{
    QMutexLocker lock(&m_shared->mutex);
    return double(m_shared->cpuNs) / 1e6;
}

#include "ZirSimModule.moc"
