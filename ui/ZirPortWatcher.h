#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Watches the serial ports of the system and reports each port that arrives or is removed, once.
// One back end per platform: Windows takes the device-change broadcasts that the main window receives;
// Linux watches serial devices through udev, or the device folder through inotify where udev is absent.
class ZirPortWatcher : public QObject
{
    Q_OBJECT
public:
    explicit ZirPortWatcher(QObject *parent = nullptr);
    ~ZirPortWatcher() override;

    // The back end of this platform.
    static ZirPortWatcher *create(QObject *parent = nullptr);

    // Ports offered beyond the system's list, those that exist now. Linux: the paths named in the
    // environment variable ZIR_EXTRA_PORTS, separated by colons (pseudo-terminals, a simulated module).
    static QStringList extraPorts();

    // Hook for the top-level window's native events; true when the message was the watcher's.
    virtual bool handleNativeEvent(const QByteArray &eventType, void *message, long *result);

signals:
    void sigPortArrived(const QString &name);
    void sigPortRemoved(const QString &name);
};
