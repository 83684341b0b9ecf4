#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

// When the bytes of a record were received: milliseconds on QElapsedTimer's clock (its
// msecsSinceReference()), so a receiver can place records that reach it later, in batches, by when they
// came. -1 for a record that was not made from received bytes.
class ZirReceivedAt
{
public:
    qint64 receivedMs() const { return m_receivedMs; }
    void setReceivedMs(qint64 ms) { m_receivedMs = ms; }

    // The clock's time now.
    static qint64 clockMs()
    {
        QElapsedTimer now;
        now.start();
        return now.msecsSinceReference();
    }

private:
    qint64 m_receivedMs = -1;
};
