/*
 * Implements the Linux port watcher. create() builds it in Auto mode, where the constructor tries
 * udev and otherwise falls back to an inotify watch of /dev; a second folder watcher, made only
 * when ZIR_EXTRA_PORTS is set, follows the folders of the extra paths. Folder changes go through
 * 50 ms single-shot timers into rescan() or checkExtraPorts(), while udev events call rescan() at
 * once. Both build the current list as the system's ports followed by the extra paths, and
 * compare() reports the difference against m_known. m_system keeps the system list of the last
 * read, so checkExtraPorts() can rebuild the list without reading the system again.
 */
#include "ui/platform/linux/ZirPortWatcherLinux.h"

#include "app/ZirSerialPorts.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSerialPortInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <libudev.h>

ZirPortWatcher *ZirPortWatcher::create(QObject *parent)
{
    // Auto mode with an empty source, so the constructor falls back to the names from
    // QSerialPortInfo.
    return new ZirPortWatcherLinux(ZirPortWatcherLinux::Mode::Auto, {}, parent);
}

QStringList ZirPortWatcher::extraPorts()
{
    return zirExtraPorts();
}

namespace {

// Single-shot timer: each restart while it runs pushes the timeout back. For example, three folder
// changes 10 ms apart give one timeout, 50 ms after the last one.
QTimer *settleTimer(QObject *parent)
{
    auto *timer = new QTimer(parent);
    timer->setSingleShot(true);
    timer->setInterval(ZirPortWatcherLinux::kSettleMs);
    return timer;
}

} // namespace

ZirPortWatcherLinux::ZirPortWatcherLinux(Mode mode, PortSource source, QObject *parent)
    : ZirPortWatcher(parent), m_source(std::move(source))
{
    if (!m_source) {
        m_source = [] {
            QStringList names;
            for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
                names << info.portName();
            return names;
        };
    }
    m_systemSettle = settleTimer(this);
    connect(m_systemSettle, &QTimer::timeout, this, &ZirPortWatcherLinux::rescan);
    m_extraSettle = settleTimer(this);
    connect(m_extraSettle, &QTimer::timeout, this, &ZirPortWatcherLinux::checkExtraPorts);

    // Auto falls back to watching /dev only when udev fails to start, and Polling always watches
    // it. With udev running, no folder watcher is made.
    if (mode == Mode::Auto && !startUdev()) {
        qDebug() << Q_FUNC_INFO << "udev unavailable, watching the device folder";
        setDeviceFolder(QStringLiteral("/dev"));
    } else if (mode == Mode::Polling) {
        setDeviceFolder(QStringLiteral("/dev"));
    }

    // The extra watcher exists only when the variable is non-empty; without it, watchExtraFolders
    // does nothing and extra paths are looked at only during rescans.
    if (!qEnvironmentVariable("ZIR_EXTRA_PORTS").isEmpty()) {
        m_extraWatcher = new QFileSystemWatcher(this);
        connect(m_extraWatcher, &QFileSystemWatcher::directoryChanged, m_extraSettle,
                QOverload<>::of(&QTimer::start));
    }
    // The first read fills m_known directly, so ports present at start raise no signal; this read
    // counts as one scan.
    m_system = m_source();
    ++m_systemScans;
    m_known = withExtras(m_system);
    watchExtraFolders();
}

ZirPortWatcherLinux::~ZirPortWatcherLinux()
{
    // The notifier has no parent, so it is deleted here, before the monitor whose descriptor it
    // watches is released.
    delete m_notifier;
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
}

bool ZirPortWatcherLinux::isPolling() const
{
    return !usesUdev();
}

void ZirPortWatcherLinux::setDeviceFolder(const QString &folder)
{
    // Any earlier folder watcher is dropped first. With udev active or an empty folder, none is
    // left.
    delete m_deviceWatcher;
    m_deviceWatcher = nullptr;
    if (usesUdev() || folder.isEmpty())
        return;
    m_deviceWatcher = new QFileSystemWatcher(this);
    // A failed addPath is only logged; the watcher stays in place but reports nothing.
    if (!m_deviceWatcher->addPath(folder))
        qDebug() << Q_FUNC_INFO << "cannot watch" << folder;
    connect(m_deviceWatcher, &QFileSystemWatcher::directoryChanged, m_systemSettle,
            QOverload<>::of(&QTimer::start));
}

bool ZirPortWatcherLinux::startUdev()
{
    // Without the udev daemon the monitor would stay silent.
    if (!QFileInfo::exists(QStringLiteral("/run/udev/control")))
        return false;
    m_udev = udev_new();
    if (!m_udev)
        return false;
    // The monitor listens to udev's own netlink events, filtered to the tty subsystem with any
    // device type.
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (m_monitor && udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "tty", nullptr) >= 0
        && udev_monitor_enable_receiving(m_monitor) >= 0) {
        const int fd = udev_monitor_get_fd(m_monitor);
        if (fd >= 0) {
            // The notifier is created without a parent and is deleted in the destructor.
            m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
            connect(m_notifier, &QSocketNotifier::activated, this, &ZirPortWatcherLinux::readUdevEvent);
            return true;
        }
    }
    // Any failed step releases what was made, so usesUdev() stays false and the constructor can
    // fall back to the folder watcher.
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    m_monitor = nullptr;
    udev_unref(m_udev);
    m_udev = nullptr;
    return false;
}

void ZirPortWatcherLinux::readUdevEvent()
{
    // Drain the monitor; the event itself only says that the list may have changed.
    while (struct udev_device *device = udev_monitor_receive_device(m_monitor))
        udev_device_unref(device);
    // The udev path calls rescan directly, without the settle timer.
    rescan();
}

void ZirPortWatcherLinux::watchExtraFolders()
{
    if (!m_extraWatcher)
        return;
    // The folder of each path and, for a link, the folder of the device it leads to: a link dangles when
    // its device goes, without any change in its own folder.
    QStringList folders;
    const QString paths = qEnvironmentVariable("ZIR_EXTRA_PORTS");
    // Empty parts are skipped. For example, "/tmp/a:/dev/pts/3" gives the folders /tmp and
    // /dev/pts.
    for (const QString &path : paths.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QFileInfo info(path);
        folders << info.absolutePath();
        if (info.isSymLink())
            folders << QFileInfo(info.symLinkTarget()).absolutePath();
    }
    folders.removeDuplicates();
    const QStringList watched = m_extraWatcher->directories();
    // Folders that are already watched or do not exist are skipped; a folder that appears later is
    // added on a later call.
    for (const QString &folder : qAsConst(folders)) {
        if (!watched.contains(folder) && QFileInfo(folder).isDir())
            m_extraWatcher->addPath(folder);
    }
}

QStringList ZirPortWatcherLinux::withExtras(const QStringList &system) const
{
    // The system names come first, followed by each extra path that is not already among them.
    QStringList ports = system;
    for (const QString &path : extraPorts()) {
        if (!ports.contains(path))
            ports << path;
    }
    return ports;
}

void ZirPortWatcherLinux::rescan()
{
    m_system = m_source();
    // Only rescan and the constructor read the system list, and only they raise m_systemScans.
    ++m_systemScans;
    compare(withExtras(m_system));
}

void ZirPortWatcherLinux::checkExtraPorts()
{
    // Folders are refreshed first, because a link may now lead into a folder not yet watched;
    // m_system is reused as it is.
    watchExtraFolders();
    compare(withExtras(m_system));
}

// m_known is replaced before any signal, so a slot calling knownPorts() sees the new list.
// Removals are emitted before arrivals: for example, before [ttyS0, ttyUSB0] and now [ttyS0,
// ttyACM0] gives removed ttyUSB0, then arrived ttyACM0.
void ZirPortWatcherLinux::compare(const QStringList &now)
{
    const QStringList before = m_known;
    m_known = now;
    for (const QString &name : before) {
        if (!now.contains(name))
            emit sigPortRemoved(name);
    }
    for (const QString &name : now) {
        if (!before.contains(name))
            emit sigPortArrived(name);
    }
}
