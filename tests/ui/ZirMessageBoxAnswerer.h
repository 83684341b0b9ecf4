#pragma once

// Answers every message box that opens while it is alive: records its text, title, text format and buttons
// and, through an optional probe, the state of the program at that moment, then closes it with OK, or with
// the answer set when the box has that button (after a hold time, so a test can leave a box open while
// timers run).

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVector>

#include <functional>

class ZirMessageBoxAnswerer : public QObject
{
public:
    struct Seen
    {
        QString text;
        QString title;
        Qt::TextFormat format = Qt::AutoText;
        QString probe;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };

    ZirMessageBoxAnswerer()
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &ZirMessageBoxAnswerer::poll);
        m_timer.start();
    }

    void setHoldMs(int ms) { m_holdMs = ms; }
    void setProbe(std::function<QString()> probe) { m_probe = std::move(probe); }
    void setAnswer(QMessageBox::StandardButton answer) { m_answer = answer; }
    void clear() { m_seen.clear(); }

    const QVector<Seen> &seen() const { return m_seen; }
    QStringList texts() const
    {
        QStringList t;
        for (const Seen &s : m_seen)
            t << s.text;
        return t;
    }

private:
    void poll()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (!box || !box->isVisible())
                continue;
            if (!m_open.contains(box)) {
                m_seen.append({box->text(), box->windowTitle(), box->textFormat(), m_probe ? m_probe() : QString(),
                               box->standardButtons(), box->standardButton(box->defaultButton())});
                m_open.insert(box, QElapsedTimer());
                m_open[box].start();
            }
            if (m_open[box].elapsed() >= m_holdMs) {
                m_open.remove(box);
                if (QAbstractButton *answer = box->button(m_answer))
                    answer->click();
                else
                    box->done(QMessageBox::Ok);
            }
        }
    }

    QTimer m_timer;
    int m_holdMs = 0;
    QMessageBox::StandardButton m_answer = QMessageBox::NoButton;
    std::function<QString()> m_probe;
    QVector<Seen> m_seen;
    QHash<QMessageBox *, QElapsedTimer> m_open;
};
