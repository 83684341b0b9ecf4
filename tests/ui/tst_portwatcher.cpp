// Port watching on Linux: the back end without udev and the extra paths of ZIR_EXTRA_PORTS, driven by
// explicit rescans and by the changes of the watched folders (nothing is polled).
#include "ui/platform/linux/ZirPortWatcherLinux.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// Collects the first argument of each emitted signal, in emission order; a spy keeps every
// emission since it was made, so later checks in one test include the names already reported.
QStringList spied(const QSignalSpy &spy)
{
    QStringList names;
    for (const QList<QVariant> &args : spy)
        names << args.at(0).toString();
    return names;
}

// A pseudo-terminal whose slave path exists while the master is open.
class Pty
{
public:
    // The slave path is read only when opening, granting and unlocking all succeed; otherwise it
    // stays empty, which is why the tests check for an empty path before using it.
    Pty()
    {
        m_fd = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_fd >= 0 && grantpt(m_fd) == 0 && unlockpt(m_fd) == 0)
            m_path = QString::fromLocal8Bit(ptsname(m_fd));
    }
    ~Pty() { close(); }
    // Resets the descriptor to -1 so that a later call, including the destructor's, closes nothing
    // twice; the stored path is kept after closing.
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    QString path() const { return m_path; }

private:
    int m_fd = -1;
    QString m_path;
};

// A symbolic link at `link` to `target`.
bool makeLink(const QString &target, const QString &link)
{
    // A symbolic link is made even when the target is missing, which the dangling-link cases rely
    // on; the call fails if `link` already exists.
    return QFile::link(target, link);
}

} // namespace

class TstPortWatcher : public QObject
{
    Q_OBJECT

private slots:
    // Clearing the variable before and after each test keeps extra ports set by one test out of
    // the next, since the tests below read it through the process environment.
    void init() { qunsetenv("ZIR_EXTRA_PORTS"); }
    void cleanup() { qunsetenv("ZIR_EXTRA_PORTS"); }

    void pollingReportsEachChangeOnce_data();
    void pollingReportsEachChangeOnce();
    void extraPortsFollowTheirFiles();
    void extraPortsSkipDuplicatesAndEmptyParts();
    void pseudoTerminalArrivesAndLeaves();
    void extraPortAlsoInTheSystemListIsReportedOnce();
    void autoModeWorksWithOrWithoutUdev();
    void onlyTerminalDevicesAreOffered();
    void danglingLinkLeavesByItself();
    void extraLinkArrivesByItself();
    void systemListIsReadOnlyWhenTheDeviceFolderChanges();
};

// Ports are compared as sets: the reordered row expects no signals, and the swap row expects one
// arrival and one removal from the same rescan.
void TstPortWatcher::pollingReportsEachChangeOnce_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("arrived");
    QTest::addColumn<QStringList>("removed");

    QTest::newRow("unchanged") << QStringList{"ttyUSB0", "ttyS0"} << QStringList{"ttyUSB0", "ttyS0"}
                               << QStringList{} << QStringList{};
    QTest::newRow("reordered") << QStringList{"ttyUSB0", "ttyS0"} << QStringList{"ttyS0", "ttyUSB0"}
                               << QStringList{} << QStringList{};
    QTest::newRow("one arrives") << QStringList{"ttyS0"} << QStringList{"ttyS0", "ttyUSB0"}
                                 << QStringList{"ttyUSB0"} << QStringList{};
    QTest::newRow("first port") << QStringList{} << QStringList{"ttyACM0"} << QStringList{"ttyACM0"}
                                << QStringList{};
    QTest::newRow("one leaves") << QStringList{"ttyS0", "ttyUSB0"} << QStringList{"ttyS0"} << QStringList{}
                                << QStringList{"ttyUSB0"};
    QTest::newRow("all leave") << QStringList{"ttyS0", "ttyUSB0"} << QStringList{} << QStringList{}
                               << QStringList{"ttyS0", "ttyUSB0"};
    QTest::newRow("swap") << QStringList{"ttyUSB0"} << QStringList{"ttyUSB1"} << QStringList{"ttyUSB1"}
                          << QStringList{"ttyUSB0"};
}

void TstPortWatcher::pollingReportsEachChangeOnce()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QStringList, arrived);
    QFETCH(QStringList, removed);

    QStringList system = before;
    // The lambda captures `system` by reference, so assigning to it changes what the next rescan
    // reads; the constructor reads it once, which is why the known ports already equal `before`.
    ZirPortWatcherLinux watcher(ZirPortWatcherLinux::Mode::Polling, [&system] { return system; });
    QVERIFY(watcher.isPolling());
    QCOMPARE(watcher.knownPorts(), before);

    QSignalSpy arrivals(&watcher, &ZirPortWatcher::sigPortArrived);
    QSignalSpy removals(&watcher, &ZirPortWatcher::sigPortRemoved);
    system = after;
    watcher.rescan();
    QCOMPARE(spied(arrivals), arrived);
    QCOMPARE(spied(removals), removed);

    // A second look at an unchanged list reports nothing again.
    watcher.rescan();
    // The spies still hold the first rescan's signals, so equal lists here mean the second rescan
    // emitted nothing.
    QCOMPARE(spied(arrivals), arrived);
    QCOMPARE(spied(removals), removed);
}

void TstPortWatcher::extraPortsFollowTheirFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Pty ptyA;
    Pty ptyB;
    QVERIFY(!ptyA.path().isEmpty() && !ptyB.path().isEmpty());
    const QString a = dir.filePath("portA");
    const QString b = dir.filePath("portB");
    qputenv("ZIR_EXTRA_PORTS", (a + ":" + b).toLocal8Bit());

    // Neither link exists yet, so both configured paths are left out.
    QVERIFY(ZirPortWatcher::extraPorts().isEmpty());
    ZirPortWatcherLinux watcher(ZirPortWatcherLinux::Mode::Polling, [] { return QStringList{"ttyS0"}; });
    // ZIR_EXTRA_PORTS is already set, but no link exists yet, so only the system entry is known.
    QCOMPARE(watcher.knownPorts(), QStringList{"ttyS0"});
    QSignalSpy arrivals(&watcher, &ZirPortWatcher::sigPortArrived);
    QSignalSpy removals(&watcher, &ZirPortWatcher::sigPortRemoved);

    QVERIFY(makeLink(ptyB.path(), b));
    QCOMPARE(ZirPortWatcher::extraPorts(), QStringList{b});
    watcher.rescan();
    QCOMPARE(spied(arrivals), QStringList{b});
    // Extra ports follow the system entries in the known list.
    QCOMPARE(watcher.knownPorts(), (QStringList{"ttyS0", b}));

    QVERIFY(makeLink(ptyA.path(), a));
    watcher.rescan();
    // Arrivals come in the order the links appeared, b then a.
    QCOMPARE(spied(arrivals), (QStringList{b, a}));
    // extraPorts itself follows the variable, a then b, however the links appeared.
    QCOMPARE(ZirPortWatcher::extraPorts(), (QStringList{a, b})); // in the order of the variable

    QVERIFY(QFile::remove(b));
    watcher.rescan();
    QCOMPARE(spied(removals), QStringList{b});
    // Removing the link's file is enough for the rescan to report b as gone.
    QCOMPARE(watcher.knownPorts(), (QStringList{"ttyS0", a}));
}

void TstPortWatcher::extraPortsSkipDuplicatesAndEmptyParts()
{
    QTemporaryDir dir;
    Pty pty;
    const QString a = dir.filePath("p");
    QVERIFY(makeLink(pty.path(), a));
    // Empty parts from "::" and the trailing ":", the repeated a and the path that does not exist
    // are all dropped, leaving only a.
    qputenv("ZIR_EXTRA_PORTS", ("::" + a + "::" + a + ":" + dir.filePath("missing") + ":").toLocal8Bit());
    QCOMPARE(ZirPortWatcher::extraPorts(), QStringList{a});
}

void TstPortWatcher::pseudoTerminalArrivesAndLeaves()
{
    auto pty = std::make_unique<Pty>();
    QVERIFY(!pty->path().isEmpty());
    const QString path = pty->path();
    qputenv("ZIR_EXTRA_PORTS", path.toLocal8Bit());

    // With an empty system list, the known ports show that a terminal path named directly, not
    // through a link, counts as an extra port.
    ZirPortWatcherLinux watcher(ZirPortWatcherLinux::Mode::Polling, [] { return QStringList{}; });
    QCOMPARE(watcher.knownPorts(), QStringList{path});
    QSignalSpy removals(&watcher, &ZirPortWatcher::sigPortRemoved);
    // If the freed number is reused at once, the path exists again and a removal could not be
    // expected, hence the skip.
    pty.reset(); // the slave path goes with the master
    if (QFile::exists(path))
        QSKIP("another process took the freed pseudo-terminal number at once");
    watcher.rescan();
    QCOMPARE(spied(removals), QStringList{path});
}

void TstPortWatcher::extraPortAlsoInTheSystemListIsReportedOnce()
{
    QTemporaryDir dir;
    const QString a = dir.filePath("p");
    qputenv("ZIR_EXTRA_PORTS", a.toLocal8Bit());
    QStringList system;
    // The link does not exist yet and the system list is empty, so the watcher starts with no
    // ports.
    ZirPortWatcherLinux watcher(ZirPortWatcherLinux::Mode::Polling, [&system] { return system; });
    QSignalSpy arrivals(&watcher, &ZirPortWatcher::sigPortArrived);
    Pty pty;
    QVERIFY(makeLink(pty.path(), a));
    system = QStringList{a};
    // The same path comes from both sources in one rescan; it is reported and listed only once.
    watcher.rescan();
    QCOMPARE(spied(arrivals), QStringList{a});
    QCOMPARE(watcher.knownPorts(), QStringList{a});
}

void TstPortWatcher::autoModeWorksWithOrWithoutUdev()
{
    // Whatever the machine offers, the automatic mode either has a udev monitor or polls, never neither.
    QScopedPointer<ZirPortWatcher> watcher(ZirPortWatcher::create());
    // ZirPortWatcher::create returns a ZirPortWatcherLinux here; the check fails otherwise.
    auto *lw = qobject_cast<ZirPortWatcherLinux *>(watcher.data());
    QVERIFY(lw);
    QCOMPARE(lw->usesUdev(), !lw->isPolling());
    // Without the udev control socket, the automatic mode must fall back to polling.
    if (!QFile::exists("/run/udev/control"))
        QVERIFY(lw->isPolling());
    // A null event with this type name is not handled, so the call returns false.
    QVERIFY(!watcher->handleNativeEvent("xcb_generic_event_t", nullptr, nullptr));
}

void TstPortWatcher::onlyTerminalDevicesAreOffered()
{
    QTemporaryDir dir;
    Pty pty;
    QVERIFY(!pty.path().isEmpty());
    const QString file = dir.filePath("file");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const QString toFile = dir.filePath("toFile");
    QVERIFY(makeLink(file, toFile));
    const QString dangling = dir.filePath("dangling");
    QVERIFY(makeLink(dir.filePath("gone"), dangling));
    const QString toPty = dir.filePath("toPty");
    QVERIFY(makeLink(pty.path(), toPty));
    // Six candidates are joined with ":" in the order the expected result keeps.
    qputenv("ZIR_EXTRA_PORTS",
             QStringList{file, toFile, dangling, dir.path(), pty.path(), toPty}.join(':').toLocal8Bit());
    // An ordinary file, a link to one, a link to nothing and a folder are no ports; the terminal and a
    // link to it are.
    QCOMPARE(ZirPortWatcher::extraPorts(), (QStringList{pty.path(), toPty}));
}

void TstPortWatcher::danglingLinkLeavesByItself()
{
    QTemporaryDir dir;
    auto pty = std::make_unique<Pty>();
    QVERIFY(!pty->path().isEmpty());
    const QString target = pty->path();
    const QString link = dir.filePath("ttyV0");
    QVERIFY(makeLink(target, link));
    qputenv("ZIR_EXTRA_PORTS", link.toLocal8Bit());

    // The system list is empty, so the link is the only known port.
    ZirPortWatcherLinux watcher(ZirPortWatcherLinux::Mode::Polling, [] { return QStringList{}; });
    QCOMPARE(watcher.knownPorts(), QStringList{link});
    QSignalSpy removals(&watcher, &ZirPortWatcher::sigPortRemoved);
    pty.reset(); // the device goes; the link stays and dangles
    if (QFile::exists(target))
        QSKIP("another process took the freed pseudo-terminal number at once");
    // The link is still present; only its target vanished, so a removal must come from following
    // the target, not the link file.
    QVERIFY(QFileInfo(link).isSymLink());
    // The folder of the device is watched: no rescan is asked for.
    const bool removed = QTest::qWaitFor([&] { return !removals.isEmpty(); }, 5000);
    // Tests running beside this one open pseudo-terminals too: the number may be taken again meanwhile,
    // and then the link leads to a terminal again.
    if (!removed && QFile::exists(target))
        QSKIP("another process took the freed pseudo-terminal number");
    QCOMPARE(spied(removals), QStringList{link});
    // A link whose target is gone is no longer offered as a port.
    QVERIFY(ZirPortWatcher::extraPorts().isEmpty());
}

void TstPortWatcher::extraLinkArrivesByItself()
{
    QTemporaryDir dir;
    Pty pty;
    const QString link = dir.filePath("ttyV1");
    qputenv("ZIR_EXTRA_PORTS", link.toLocal8Bit());
    // The watcher is made before the link exists, so its arrival must be noticed from the folder
    // change alone, without rescan.
    ZirPortWatcherLinux watcher(ZirPortWatcherLinux::Mode::Polling, [] { return QStringList{}; });
    QVERIFY(watcher.knownPorts().isEmpty());
    QSignalSpy arrivals(&watcher, &ZirPortWatcher::sigPortArrived);
    QSignalSpy removals(&watcher, &ZirPortWatcher::sigPortRemoved);
    QVERIFY(makeLink(pty.path(), link));
    // QTRY_COMPARE keeps processing events until the arrival shows up or its timeout passes.
    QTRY_COMPARE(spied(arrivals), QStringList{link});
    QVERIFY(QFile::remove(link));
    // Deleting the link is likewise noticed without a rescan.
    QTRY_COMPARE(spied(removals), QStringList{link});
}

void TstPortWatcher::systemListIsReadOnlyWhenTheDeviceFolderChanges()
{
    QTemporaryDir devices;
    QStringList system{"ttyS0"};
    int reads = 0;
    // `reads` counts each call of the system-list reader; the lambda captures by reference, so
    // both the counter and later additions to `system` are seen.
    ZirPortWatcherLinux watcher(ZirPortWatcherLinux::Mode::Polling, [&] {
        ++reads;
        return system;
    });
    // The temporary folder stands in for the device folder; a new file there is what triggers a
    // fresh read.
    watcher.setDeviceFolder(devices.path());
    QSignalSpy arrivals(&watcher, &ZirPortWatcher::sigPortArrived);
    // The constructor's single read, before any folder change.
    QCOMPARE(reads, 1);
    // Quiet: the list is not read again, however long the program idles.
    QTest::qWait(3 * ZirPortWatcherLinux::kSettleMs);
    QCOMPARE(reads, 1);
    // systemScans agrees with the lambda's count, so no scan ran while idle.
    QCOMPARE(watcher.systemScans(), 1);

    // A device node appears: the list is read once more, and the new port is reported.
    system << "ttyUSB0";
    QFile node(devices.filePath("ttyUSB0"));
    QVERIFY(node.open(QIODevice::WriteOnly));
    node.close();
    QTRY_COMPARE(spied(arrivals), QStringList{"ttyUSB0"});
    // Waiting past the settle time again gives any further read a chance to happen; reads staying
    // at 2 shows the one new file caused a single read.
    QTest::qWait(3 * ZirPortWatcherLinux::kSettleMs);
    QCOMPARE(reads, 2);
}

QTEST_GUILESS_MAIN(TstPortWatcher)
#include "tst_portwatcher.moc"
