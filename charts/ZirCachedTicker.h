#pragma once

#include <qcustomplot.h>

#include <QVariant>

#include <functional>

// The ticks, sub ticks and labels a ticker made last, with what they were made from. Serves them again while that
// stays the same: an axis whose range stays otherwise makes them at every layout (most of the layout of a histogram
// or heat map), and a hidden axis that follows another one (a second axis of a line chart) makes the same ones twice.
class ZirTickCache
{
public:
    struct Input
    {
        QCPRange range;
        QLocale locale;
        QChar formatChar;
        int precision = 0;
        QCPAxisTicker::TickStepStrategy strategy = QCPAxisTicker::tssReadability;
        int tickCount = 0;
        double tickOrigin = 0;
        // Settings of a derived ticker its ticks or labels depend on.
        QVariant own;
        bool operator==(const Input &o) const;
    };
    using Make = std::function<void(QVector<double> &ticks, QVector<double> *subTicks, QVector<QString> *labels)>;

    // The ticks (and sub ticks and labels, when asked for) of input, made by make when input differs from the last.
    void serve(const Input &input, const Make &make, QVector<double> &ticks, QVector<double> *subTicks,
               QVector<QString> *tickLabels);
    void invalidate() { m_valid = false; }

private:
    bool m_valid = false;
    Input m_input;
    QVector<double> m_ticks;
    QVector<double> m_subTicks;
    QVector<QString> m_labels;
};

// A QCustomPlot ticker (Base) that makes its ticks and labels anew only when what they are made from changed: the
// range, the number format, the locale, the settings of QCPAxisTicker and what ownSettings() gives. One instance may
// serve several axes; each generate that differs from the one before makes them anew.
template <class Base>
class ZirCachingTicker : public Base
{
public:
    void generate(const QCPRange &range, const QLocale &locale, QChar formatChar, int precision,
                  QVector<double> &ticks, QVector<double> *subTicks, QVector<QString> *tickLabels) override
    {
        const ZirTickCache::Input input{range,           locale,           formatChar,        precision,
                                        this->mTickStepStrategy, this->mTickCount, this->mTickOrigin, ownSettings()};
        m_cache.serve(
            input,
            [&](QVector<double> &t, QVector<double> *s, QVector<QString> *l) {
                Base::generate(range, locale, formatChar, precision, t, s, l);
            },
            ticks, subTicks, tickLabels);
    }

protected:
    // The settings of the derived ticker its ticks or labels depend on.
    virtual QVariant ownSettings() const { return {}; }
    // For labels that depend on something outside the ticker that changed.
    void invalidateTicks() { m_cache.invalidate(); }

private:
    ZirTickCache m_cache;
};

// QCustomPlot's default ticker, cached.
class ZirCachedTicker : public ZirCachingTicker<QCPAxisTicker>
{
};
