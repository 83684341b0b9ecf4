#pragma once

#include "ui/ZirPortWatcher.h"

#include <functional>

class QFileSystemWatcher;
class QSocketNotifier;
class QTimer;
struct udev;
struct udev_monitor;

// Linux back end. The system's port list is read again only when it can have changed: on a udev event of
// the tty subsystem (read through a socket notifier), or, where udev does not run, when the device folder
// changes (inotify). The paths of ZIR_EXTRA_PORTS (pseudo-terminals raise no udev event) are looked at when
// their folders change, or the folders of the devices they link to. Nothing is polled.
class ZirPortWatcherLinux : public ZirPortWatcher
{
    Q_OBJECT
public:
    enum class Mode { Auto, Polling };
    using PortSource = std::function<QStringList()>;

    // Changes in a watched folder come in bursts (a device node, then its links): one rescan after them.
    static constexpr int kSettleMs = 50;

    // An empty source takes the names of QSerialPortInfo::availablePorts(). Polling: no udev; the device
    // folder is watched instead.
    explicit ZirPortWatcherLinux(Mode mode = Mode::Auto, PortSource source = {}, QObject *parent = nullptr);
    ~ZirPortWatcherLinux() override;

    bool usesUdev() const { return m_monitor != nullptr; }
    bool isPolling() const;
    // The ports seen at the last scan: the system's, then the extra paths that existed.
    QStringList knownPorts() const { return m_known; }
    // The folder whose changes make the system's list be read again without udev ("/dev").
    void setDeviceFolder(const QString &folder);
    // How often the system's list has been read (the construction's read included).
    int systemScans() const { return m_systemScans; }

    // Reads the system's list again, looks at the extra paths and reports every difference once.
    void rescan();
    // Looks at the extra paths only, against the system's list of the last rescan.
    void checkExtraPorts();

private:
    bool startUdev();
    void readUdevEvent();
    void watchExtraFolders();
    void compare(const QStringList &now);
    QStringList withExtras(const QStringList &system) const;

    PortSource m_source;
    struct udev *m_udev = nullptr;
    struct udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    QFileSystemWatcher *m_deviceWatcher = nullptr;
    QFileSystemWatcher *m_extraWatcher = nullptr;
    QTimer *m_systemSettle = nullptr;
    QTimer *m_extraSettle = nullptr;
    QStringList m_system;
    QStringList m_known;
    int m_systemScans = 0;
};
