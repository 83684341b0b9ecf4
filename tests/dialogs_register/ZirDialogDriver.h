#pragma once

// Drives modal dialogs from a timer: a queue of steps, each waiting until a dialog of its type is
// the active modal widget and then acting on it (deferred, so the step may open further modal loops).
// A step whose dialog is no longer the active modal widget when it is due waits again: a dialog found
// between two modal dialogs that the program opens one after the other is acted on after both.

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

class ZirDialogDriver : public QObject
{
public:
    ZirDialogDriver()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &ZirDialogDriver::poll);
        m_timer.start();
    }

    template <class T> void on(std::function<void(T *)> act)
    {
        m_steps.append({[]() -> QWidget * { return qobject_cast<T *>(QApplication::activeModalWidget()); },
                        [act](QWidget *w) { act(static_cast<T *>(w)); }});
    }

    bool finished() const { return m_steps.isEmpty() && m_running == 0; }
    int pending() const { return m_steps.size(); }

private:
    struct Step
    {
        std::function<QWidget *()> find;
        std::function<void(QWidget *)> act;
    };

    void poll()
    {
        if (m_steps.isEmpty() || m_running > 0)
            return;
        QWidget *w = m_steps.first().find();
        if (!w)
            return;
        const Step step = m_steps.takeFirst();
        ++m_running;
        QTimer::singleShot(0, w, [this, step, w] {
            --m_running;
            if (QApplication::activeModalWidget() != w) {
                m_steps.prepend(step);
                return;
            }
            step.act(w);
        });
    }

    QTimer m_timer;
    QList<Step> m_steps;
    int m_running = 0;
};
