#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

// Runs an action at most once per display frame of a widget's screen, however often it is asked for: an
// action that is not due yet waits for the frame boundary after its last run, and requests until then are
// covered by that one run.
class ZirFramePacer : public QObject
{
    Q_OBJECT
public:
    ZirFramePacer(QWidget *widget, std::function<void()> action, QObject *parent = nullptr);

    // Runs the action at the next pass of the event loop, or at the frame boundary after the last run when
    // that is later.
    void request();
    // Runs the action at once when a frame has passed since the last run, otherwise as request() does.
    void requestNowOrLater();
    // Runs the action at once, covering a pending request.
    void runNow();
    // Whether a run is waiting for its frame.
    bool isPending() const { return m_timer.isActive(); }
    // The display frame of the widget's screen in milliseconds (60 Hz where the screen reports no rate).
    int frameMs() const;

private:
    // Milliseconds until the frame after the last run is due; 0 when it is.
    int untilDue() const;
    void run();

    QWidget *m_widget;
    std::function<void()> m_action;
    QTimer m_timer;
    QElapsedTimer m_lastRun;
};
