#pragma once

// Drives the modal windows a test opens: when a visible top-level widget of type T appears, `act` runs
// once on it (a single-shot poll, as a user would answer it). Used for the settings dialogs, the input,
// file and colour dialogs; message boxes are answered by ZirMessageBoxAnswerer.

#include <QApplication>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace zirmodal {

template <typename T> T *visibleTopLevel()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *t = qobject_cast<T *>(w)) {
            if (t->isVisible())
                return t;
        }
    }
    return nullptr;
}

// The pollers still waiting, so that a test can end them before the next one opens its dialogs.
inline QList<QPointer<QTimer>> &pending()
{
    static QList<QPointer<QTimer>> timers;
    return timers;
}

inline void cancelAll()
{
    for (const QPointer<QTimer> &timer : pending()) {
        if (timer)
            timer->deleteLater();
    }
    pending().clear();
}

// Runs `act` on the first visible T within `timeoutMs`; gives up quietly after that (the test then sees
// the dialog still open or the action undone).
template <typename T> void whenShown(std::function<void(T *)> act, int timeoutMs = 10000)
{
    auto *timer = new QTimer;
    pending().append(timer);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act, timeoutMs] {
        T *t = visibleTopLevel<T>();
        if (!t && clock->elapsed() < timeoutMs)
            return;
        timer->stop();
        timer->deleteLater();
        if (t)
            act(t);
    });
    timer->start();
}

} // namespace zirmodal
