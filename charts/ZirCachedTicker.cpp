#include "charts/ZirCachedTicker.h"

bool ZirTickCache::Input::operator==(const Input &o) const
{
    return range == o.range && locale == o.locale && formatChar == o.formatChar && precision == o.precision
        && strategy == o.strategy && tickCount == o.tickCount && tickOrigin == o.tickOrigin && own == o.own;
}

void ZirTickCache::serve(const Input &input, const Make &make, QVector<double> &ticks, QVector<double> *subTicks,
                         QVector<QString> *tickLabels)
{
    if (!m_valid || !(input == m_input)) {
        m_valid = false;
        // Sub ticks and labels are made even when not asked for, so that the entry serves every caller.
        make(m_ticks, &m_subTicks, &m_labels);
        m_input = input;
        m_valid = true;
    }
    // Shared copies: the axis finds its labels unchanged without comparing them one by one.
    ticks = m_ticks;
    if (subTicks)
        *subTicks = m_subTicks;
    if (tickLabels)
        *tickLabels = m_labels;
}
