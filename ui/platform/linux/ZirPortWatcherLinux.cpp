#include "ui/platform/linux/ZirPortWatcherLinux.h"

#include <QDebug>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <libudev.h>

ZirPortWatcher *ZirPortWatcher::create(QObject *parent)
{
    return new ZirPortWatcherLinux(ZirPortWatcherLinux::Mode::Auto, {}, parent);
}

QStringList ZirPortWatcher::extraPorts()
{
    QStringList ports;
    const QString paths = qEnvironmentVariable("ZIR_EXTRA_PORTS");
    for (const QString &path : paths.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!ports.contains(path) && QFileInfo::exists(path))
            ports << path;
    }
    return ports;
}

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
    if (mode == Mode::Auto && !startUdev())
        qDebug() << Q_FUNC_INFO << "udev unavailable, polling the port list";

    const bool extras = !qEnvironmentVariable("ZIR_EXTRA_PORTS").isEmpty();
    if (!usesUdev() || extras) {
        m_timer = new QTimer(this);
        m_timer->setInterval(kPollIntervalMs);
        connect(m_timer, &QTimer::timeout, this, &ZirPortWatcherLinux::rescan);
        m_timer->start();
    }
    m_known = currentPorts();
}

ZirPortWatcherLinux::~ZirPortWatcherLinux()
{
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

bool ZirPortWatcherLinux::startUdev()
{
    // Without the udev daemon the monitor would stay silent.
    if (!QFileInfo::exists(QStringLiteral("/run/udev/control")))
        return false;
    m_udev = udev_new();
    if (!m_udev)
        return false;
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (m_monitor && udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "tty", nullptr) >= 0
        && udev_monitor_enable_receiving(m_monitor) >= 0) {
        const int fd = udev_monitor_get_fd(m_monitor);
        if (fd >= 0) {
            m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
            connect(m_notifier, &QSocketNotifier::activated, this, &ZirPortWatcherLinux::readUdevEvent);
            return true;
        }
    }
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
    rescan();
}

QStringList ZirPortWatcherLinux::currentPorts() const
{
    QStringList ports = m_source();
    for (const QString &path : extraPorts()) {
        if (!ports.contains(path))
            ports << path;
    }
    return ports;
}

void ZirPortWatcherLinux::rescan()
{
    const QStringList now = currentPorts();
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
