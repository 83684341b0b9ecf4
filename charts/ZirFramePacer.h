#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Runs an action at most once per display frame of a widget's screen, however often it is asked for: an
// action that is not due yet waits for the frame boundary, and requests until then are covered by that one
// run. The pacers of a thread share their frames: actions asked for in one pass of the event loop run
// together, so the widgets they change are painted in one pass too.
class ZirFramePacer : public QObject
{
    Q_OBJECT
public:
    ZirFramePacer(QWidget *widget, std::function<void()> action, QObject *parent = nullptr);
    ~ZirFramePacer() override;

    // Runs the action at the next pass of the event loop, or at the next frame boundary when a frame ran
    // less than a frame ago.
    void request();
    // Runs the action at once, covering a pending request.
    void runNow();
    // Whether a run is waiting for its frame.
    bool isPending() const { return m_pending; }
    // The display frame of the widget's screen in milliseconds (60 Hz where the screen reports no rate).
    int frameMs() const;

private:
    friend class ZirFrameClock;

    QWidget *m_widget;
    std::function<void()> m_action;
    bool m_pending = false;
};
