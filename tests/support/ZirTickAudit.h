#pragma once

// Which intervals of a paced stream that had ended when it was stopped got no tick: from the receive times
// of the stream's records (ZirReceivedAt::clockMs) and the ends of the ticks' intervals on the same clock.
// Shared by the tests and the benchmarks that stop streams.

#include "device/ZirReceivedAt.h"

#include <QSet>
#include <QVector>

namespace zirticks {

// The wall clock's milliseconds minus ZirReceivedAt::clockMs(), rounded down from nanoseconds now: a tick's
// wall-clock time minus this is the end of its interval on the receive clock, give or take a millisecond.
inline qint64 wallMinusClockMs()
{
    const qint64 diff = ZirReceivedAt::wallMinusClockNs(&ZirReceivedAt::wallNs);
    return diff / 1000000 - (diff % 1000000 < 0 ? 1 : 0);
}

struct StopAudit
{
    int ended = 0; // intervals that brought records and had ended at the stop
    int lost = 0;  // of these, the ones without a tick
    int late = 0;  // ticks of intervals that had not ended when the stop was over
};

// tickEnds: the ends of the ticks' intervals, on the receive clock, of one stream start (they fall on one
// schedule, whole intervals apart). A record received at r belongs to the interval that ends in
// (r, r + interval]. stopMs: when the stop was asked for; stoppedMs: when it was over. Intervals before the
// first tick are not counted.
inline StopAudit auditStopOnSchedule(const QVector<qint64> &records, const QVector<qint64> &tickEnds, int interval,
                                     qint64 stopMs, qint64 stoppedMs)
{
    StopAudit audit;
    if (tickEnds.isEmpty() || interval <= 0)
        return audit;
    const qint64 anchor = tickEnds.first();
    const QSet<qint64> ticked(tickEnds.cbegin(), tickEnds.cend());
    QSet<qint64> ended;
    for (qint64 r : records) {
        const qint64 since = r - anchor;
        const qint64 steps = since / interval - (since % interval < 0 ? 1 : 0);
        const qint64 end = anchor + (steps + 1) * interval;
        if (end >= anchor && end <= stopMs)
            ended.insert(end);
    }
    audit.ended = ended.size();
    for (qint64 end : qAsConst(ended)) {
        if (!ticked.contains(end))
            ++audit.lost;
    }
    for (qint64 end : tickEnds) {
        if (end > stoppedMs)
            ++audit.late;
    }
    return audit;
}

// As auditStopOnSchedule, for tick ends converted from the ticks' wall-clock times with wallMinusClockMs():
// that reading and the ticks' own may lie a millisecond apart, so the schedule is the one of the three that
// fits the ticks best.
inline StopAudit auditStop(const QVector<qint64> &records, const QVector<qint64> &tickEnds, int interval,
                           qint64 stopMs, qint64 stoppedMs)
{
    StopAudit best;
    for (int shift : {0, -1, 1}) {
        QVector<qint64> shifted = tickEnds;
        for (qint64 &end : shifted)
            end += shift;
        const StopAudit audit = auditStopOnSchedule(records, shifted, interval, stopMs, stoppedMs);
        if (shift == 0 || audit.lost + audit.late < best.lost + best.late)
            best = audit;
    }
    return best;
}

} // namespace zirticks
