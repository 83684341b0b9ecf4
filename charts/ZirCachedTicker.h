#pragma once

#include <qcustomplot.h>

// QCustomPlot's default ticker, which makes its ticks and labels anew only when what they are made from changed
// (the range, the number format, the locale, its own settings). An axis whose range stays makes them at every
// layout otherwise: most of the layout of a histogram or heat map.
class ZirCachedTicker : public QCPAxisTicker
{
public:
    void generate(const QCPRange &range, const QLocale &locale, QChar formatChar, int precision,
                  QVector<double> &ticks, QVector<double> *subTicks, QVector<QString> *tickLabels) override;

private:
    struct Input
    {
        QCPRange range;
        QLocale locale;
        QChar formatChar;
        int precision = 0;
        TickStepStrategy strategy = tssReadability;
        int tickCount = 0;
        double tickOrigin = 0;
        bool operator==(const Input &o) const;
    };

    bool m_valid = false;
    Input m_input;
    QVector<double> m_ticks;
    QVector<double> m_subTicks;
    QVector<QString> m_labels;
};
