#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <qcustomplot.h>

// Laid-out text lines shared by the cell labels of one heat map. A label's row and column lines never change
// and its value line repeats, so nearly every line is laid out once instead of twice per replot.
class ZirLabelLineCache
{
public:
    // The laid-out line; the cache is emptied when the font changes or it is full.
    QStaticText line(const QString &text, const QFont &font);

private:
    static constexpr int kMaxLines = 8192;
    QFont m_font;
    QHash<QString, QStaticText> m_lines;
};

// A cell label of a heat map: a QCPItemText drawn from cached line layouts. Plain labels (no rotation, box
// pen or brush) look as QCPItemText draws them; any other label is drawn by QCPItemText itself.
class ZirCellLabel : public QCPItemText
{
    Q_OBJECT
public:
    ZirCellLabel(QCustomPlot *plot, ZirLabelLineCache *cache);

protected:
    void draw(QCPPainter *painter) override;

private:
    ZirLabelLineCache *m_cache;
};
