#pragma once

#include "ui/ZirPortWatcher.h"

#include <functional>

class QSocketNotifier;
class QTimer;
struct udev;
struct udev_monitor;

// Linux back end. A udev monitor on the tty subsystem (read through a socket notifier) triggers a rescan
// of the port list; without a running udev the list is compared once a second instead. The paths of
// ZIR_EXTRA_PORTS are checked once a second in both modes, since pseudo-terminals raise no udev event.
class ZirPortWatcherLinux : public ZirPortWatcher
{
    Q_OBJECT
public:
    enum class Mode { Auto, Polling };
    using PortSource = std::function<QStringList()>;

    static constexpr int kPollIntervalMs = 1000;

    // An empty source takes the names of QSerialPortInfo::availablePorts().
    explicit ZirPortWatcherLinux(Mode mode = Mode::Auto, PortSource source = {}, QObject *parent = nullptr);
    ~ZirPortWatcherLinux() override;

    bool usesUdev() const { return m_monitor != nullptr; }
    bool isPolling() const;
    // The ports seen at the last scan: the system's, then the extra paths that existed.
    QStringList knownPorts() const { return m_known; }

    // Compares the ports present now with the known ones and reports every difference once.
    void rescan();

private:
    bool startUdev();
    void readUdevEvent();
    QStringList currentPorts() const;

    PortSource m_source;
    struct udev *m_udev = nullptr;
    struct udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_timer = nullptr;
    QStringList m_known;
};
