// Throughput of the receive path (split, CRC check, decode) per frame kind, against the fastest line rate
// (3,000,000 baud = 300,000 bytes/s), and the CPU the link spends while the simulated module streams at
// that rate. Diagnostics are discarded, so the figures are the link's own cost without the log writer.

#include "bench/support/ZirBenchProcess.h"
#include "device/ZirCommunicationThread.h"
#include "tests/support/ZirSimModule.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <omp.h>
#include <sys/resource.h>

#include <cstdio>
#include <time.h>

namespace {

constexpr double kLineRate = 300000.0;

void discard(QtMsgType, const QMessageLogContext &, const QString &) {}

double threadCpuSeconds() { return zirbench::threadCpuMs() / 1e3; }

double processCpuSeconds() { return zirbench::processCpuMs() / 1e3; }

struct Kind
{
    const char *name;
    QByteArray frame;
};

QVector<Kind> kinds()
{
    return {
        {"line (23 B)", zirsim::frame(3, 0x01, zirsim::linePayload(1234))},
        {"heat map (265 B)", zirsim::frame(3, 0x09, zirsim::heatPayload(5))},
        {"histogram (2057 B)", zirsim::frame(3, 0x07, zirsim::histogramPayload(9))},
    };
}

void decodeThroughput()
{
    // Per second of the thread's own CPU time, which a busy machine does not dilute; the wall-time ratio
    // follows for comparison.
    std::printf("Receive path on one core, 4096-byte chunks, per CPU second of the decoding thread\n");
    std::printf("%-20s %14s %14s %14s %12s\n", "frame", "frames/s", "bytes/s", "x line rate", "(wall)");
    for (const Kind &k : kinds()) {
        if (qEnvironmentVariableIsSet("ZIR_BENCH_KIND") && !QByteArray(k.name).startsWith(qgetenv("ZIR_BENCH_KIND")))
            continue;
        ZirCommunicationThread t;
        int frames = 0;
        QObject::connect(&t, &ZirCommunicationThread::sigGetLineData, [&frames](ZirLineData) { ++frames; });
        QObject::connect(&t, &ZirCommunicationThread::sigGetHeatData, [&frames](ZirHeatChartData) { ++frames; });
        QObject::connect(&t, &ZirCommunicationThread::sigGetHistogramData, [&frames](ZirHistogramData) { ++frames; });
        QByteArray stream;
        while (stream.size() < 8 * 1024 * 1024)
            stream += k.frame;
        QElapsedTimer timer;
        timer.start();
        const double cpu0 = threadCpuSeconds();
        qint64 bytes = 0;
        int rounds = 0;
        while (timer.elapsed() < 1500 || rounds < 1) {
            for (int pos = 0; pos < stream.size(); pos += 4096)
                t.receive(stream.mid(pos, 4096));
            bytes += stream.size();
            ++rounds;
        }
        const double s = threadCpuSeconds() - cpu0;
        const double wall = timer.nsecsElapsed() / 1e9;
        std::printf("%-20s %14.0f %14.0f %14.0f %12.0f\n", k.name, frames / s, bytes / s, bytes / s / kLineRate,
                    bytes / wall / kLineRate);
    }
}

// Bytes that are no frames, or frames damaged on the line: the reader must pass over them far faster than
// the line delivers them, or the queue grows and every synchronous request times out. Every candidate
// frame whose header is plausible is held until its claimed length is in and then checked; the inputs
// below make as many of them as they can.
QByteArray repeated(const QByteArray &unit, int size)
{
    QByteArray bytes;
    bytes.reserve(size + unit.size());
    while (bytes.size() < size)
        bytes += unit;
    return bytes;
}

struct Xorshift
{
    quint32 x = 2463534242u;
    quint32 next()
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    }
};

void hostileThroughput()
{
    std::printf("\nHostile input on one core, 4096-byte chunks, per CPU second of the decoding thread\n");
    std::printf("%-40s %10s %12s %8s %8s %10s\n", "input (1 MiB)", "MB/s", "x line rate", "frames", "errors",
                "CRC B/B");
    constexpr int kSize = 1024 * 1024;
    Xorshift rng;
    QByteArray random(kSize, Qt::Uninitialized);
    for (char &c : random)
        c = char(rng.next());
    // The data frames of the KXS1307M and the LQR8843 in turn, one bit of every 100th frame flipped. A flip
    // in the length field makes a long plausible candidate, up to 65,535 bytes at the LQR8843's address.
    const QVector<QByteArray> cycle = {
        zirsim::frame(3, 0x01, zirsim::linePayload(1234)), zirsim::frame(3, 0x09, zirsim::heatPayload(5)),
        zirsim::frame(3, 0x07, zirsim::histogramPayload(9)), zirsim::frame(2, 0x01, zirsim::lqr8843LinePayload(3200)),
        zirsim::frame(2, 0x07, zirsim::lqr8843HistPayload(256, 7)),
    };
    QByteArray flipped;
    for (int i = 0; flipped.size() < kSize; ++i) {
        QByteArray f = cycle.at(i % cycle.size());
        if (i % 100 == 99) {
            const quint32 bit = rng.next() % quint32(8 * f.size());
            f[int(bit / 8)] = char(f.at(int(bit / 8)) ^ (1 << (bit % 8)));
        }
        flipped += f;
    }
    const struct
    {
        const char *name;
        QByteArray bytes;
    } inputs[] = {
        {"random bytes", random},
        {"0xA5 repeated", QByteArray(kSize, char(0xA5))},
        {"A5 03 20 01 00 30 00 repeated", repeated(QByteArray::fromHex("a5032001003000"), kSize)},
        {"A5 2F 20 00 repeated", repeated(QByteArray::fromHex("a52f2000"), kSize)},
        {"9-byte frames, CRC wrong", repeated(QByteArray::fromHex("a50320010000000000"), kSize)},
        {"valid frames, a bit flipped every 100", flipped},
        // Not one of the six: the longest claim at address 2 (65,535 bytes) every 7 bytes.
        {"A5 02 20 07 00 FF FF repeated", repeated(QByteArray::fromHex("a5022007 00ffff"), kSize)},
    };
    for (const auto &in : inputs) {
        if (qEnvironmentVariableIsSet("ZIR_BENCH_INPUT") && !QByteArray(in.name).startsWith(qgetenv("ZIR_BENCH_INPUT")))
            continue;
        ZirCommunicationThread t;
        QElapsedTimer timer;
        timer.start();
        const double cpu0 = threadCpuSeconds();
        qint64 bytes = 0;
        while (timer.elapsed() < 1000 || bytes == 0) {
            for (int pos = 0; pos < in.bytes.size(); pos += 4096)
                t.receive(in.bytes.mid(pos, 4096));
            bytes += in.bytes.size();
        }
        const double s = threadCpuSeconds() - cpu0;
        std::printf("%-40s %10.1f %12.0f %8lld %8lld %10.1f\n", in.name, bytes / s / 1e6, bytes / s / kLineRate,
                    t.readerCounters().frames, t.readerCounters().crcErrors,
                    double(t.readerCounters().bytesChecked) / double(bytes));
    }
    std::printf("(CRC B/B: bytes run through the CRC per byte received)\n");
}

void largeChunkThroughput()
{
    std::printf("\nOne 2 MiB chunk of histogram frames (CRC check on up to %d OpenMP threads)\n", omp_get_max_threads());
    ZirCommunicationThread t;
    int frames = 0;
    QObject::connect(&t, &ZirCommunicationThread::sigGetHistogramData, [&frames](ZirHistogramData) { ++frames; });
    QByteArray chunk;
    const QByteArray f = zirsim::frame(3, 0x07, zirsim::histogramPayload(1));
    while (chunk.size() < 2 * 1024 * 1024)
        chunk += f;
    QElapsedTimer timer;
    timer.start();
    int rounds = 0;
    while (timer.elapsed() < 1500) {
        t.receive(chunk);
        ++rounds;
    }
    const double s = timer.nsecsElapsed() / 1e9;
    std::printf("%-20s %14.0f %14.0f %14.0f\n", "histogram", frames / s, rounds * double(chunk.size()) / s,
                rounds * double(chunk.size()) / s / kLineRate);

    // The same chunk with every frame's CRC wrong (a module whose checksum is broken, read late).
    QByteArray damaged = chunk;
    for (int pos = f.size() - 1; pos < damaged.size(); pos += f.size())
        damaged[pos] = char(damaged.at(pos) ^ 0x01);
    timer.restart();
    rounds = 0;
    while (timer.elapsed() < 1500 || rounds == 0) {
        t.receive(damaged);
        ++rounds;
    }
    const double sd = timer.nsecsElapsed() / 1e9;
    std::printf("%-20s %14.0f %14.0f %14.0f\n", "every CRC wrong", 0.0, rounds * double(damaged.size()) / sd,
                rounds * double(damaged.size()) / sd / kLineRate);

    // The OpenMP team must not keep spinning once the chunks stop.
    const double cpu0 = processCpuSeconds();
    QElapsedTimer idle;
    idle.start();
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    std::printf("CPU of the whole process in the second after the last chunk: %.2f %% of one core\n",
                100.0 * (processCpuSeconds() - cpu0) / (idle.nsecsElapsed() / 1e9));
}

void streamingCpu(int writeIntervalMs)
{
    std::printf("\nStreaming from the simulated module at 300,000 bytes/s, one write every %d ms, 4 s each\n",
                writeIntervalMs);
    std::printf("%-20s %12s %12s %14s %16s\n", "frame", "frames/s", "link CPU %", "receiver CPU %",
                "process CPU %");
    ZirCommunicationThread *comm = ZirCommunicationThread::instance();
    for (const Kind &k : kinds()) {
        ZirSimModule sim;
        if (!sim.start())
            return;
        sim.setWriteInterval(writeIntervalMs);
        bool ok = false;
        const QString port = sim.portName();
        QMetaObject::invokeMethod(
            comm, [comm, port]() { return comm->slotOpenSerial(port, QStringLiteral("KXS1307M"), 3000000); },
            Qt::BlockingQueuedConnection, &ok);
        if (!ok) {
            std::printf("cannot open %s\n", qPrintable(sim.portName()));
            return;
        }
        int frames = 0;
        QObject ctx;
        // Line frames as the business layer takes them: one queued batch per received chunk.
        QObject::connect(comm, &ZirCommunicationThread::sigGetLineDataBatch, &ctx,
                         [&frames](const QVector<ZirLineData> &batch) { frames += batch.size(); });
        QObject::connect(comm, &ZirCommunicationThread::sigGetHeatData, &ctx, [&frames](ZirHeatChartData) { ++frames; });
        QObject::connect(comm, &ZirCommunicationThread::sigGetHistogramData, &ctx,
                         [&frames](ZirHistogramData) { ++frames; });
        sim.startStream({k.frame}, kLineRate / k.frame.size());
        // Warm up, then measure.
        QEventLoop warm;
        QTimer::singleShot(500, &warm, &QEventLoop::quit);
        warm.exec();
        frames = 0;
        const double cpu0 = processCpuSeconds();
        const double sim0 = sim.threadCpuMs() / 1000.0;
        const double main0 = threadCpuSeconds();
        QElapsedTimer timer;
        timer.start();
        QEventLoop loop;
        QTimer::singleShot(4000, &loop, &QEventLoop::quit);
        loop.exec();
        const double wall = timer.nsecsElapsed() / 1e9;
        const double cpu = processCpuSeconds() - cpu0;
        const double simCpu = sim.threadCpuMs() / 1000.0 - sim0;
        const double mainCpu = threadCpuSeconds() - main0;
        sim.stopStream();
        QMetaObject::invokeMethod(comm, [comm]() { return comm->slotCloseSerial(); }, Qt::BlockingQueuedConnection,
                                  &ok);
        QCoreApplication::processEvents();
        std::printf("%-20s %12.0f %12.2f %14.2f %16.2f\n", k.name, frames / wall,
                    100.0 * (cpu - simCpu - mainCpu) / wall, 100.0 * mainCpu / wall, 100.0 * cpu / wall);
    }
    std::printf("(per second of wall time; link = communication and serial threads and the OpenMP team: the\n"
                " process less the simulated module's thread and the receiving main thread)\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(discard);
    // ZIR_BENCH_STREAM_ONLY=1 runs only the streaming part, ZIR_BENCH_KIND=line (or heat, hist, hostile)
    // only the one-core figure of that input (for profiling them alone), ZIR_BENCH_INPUT the hostile inputs
    // whose names start with it.
    if (!qEnvironmentVariableIsSet("ZIR_BENCH_STREAM_ONLY")) {
        const int threads = omp_get_max_threads();
        omp_set_num_threads(1);
        decodeThroughput();
        if (!qEnvironmentVariableIsSet("ZIR_BENCH_KIND") || qgetenv("ZIR_BENCH_KIND") == "hostile")
            hostileThroughput();
        if (qEnvironmentVariableIsSet("ZIR_BENCH_KIND"))
            return 0;
        omp_set_num_threads(threads);
        largeChunkThroughput();
    }
    startCommunicationThread();
    streamingCpu(1);
    streamingCpu(4);
    return 0;
}
