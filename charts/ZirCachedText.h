#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <QVector>
#include <qcustomplot.h>

#include <memory>

// Laid-out text lines shared by the text items of a plot (the cell labels of a heat map, the corner texts of a
// histogram). A cell label's row and column lines never change and its value line repeats, so nearly every line is
// laid out once instead of twice per replot; a line that changes at every replot is laid out once instead of
// twice (measured, then drawn). A line drawn again at the same subpixel offset is kept as a small premultiplied
// image of its ink (a stamp), drawn with one image copy instead of a glyph blit per character.
class ZirLabelLineCache
{
public:
    // At most maxLines laid-out lines are kept (the cache is emptied when more come).
    explicit ZirLabelLineCache(int maxLines = 8192)
        : m_maxLines(maxLines)
    {
    }

    // The laid-out line; the cache is emptied when the font changes or it is full.
    QStaticText line(const QString &text, const QFont &font);

    // Draws a line laid out by line() with its top left at topLeft, as painter->drawStaticText does with that
    // font and a pen of that colour. May leave the painter's pen, brush and font set.
    void draw(QPainter *painter, const QPointF &topLeft, const QString &text, const QFont &font,
              const QColor &color, const QStaticText &line);

    // Off: every line is drawn glyph by glyph.
    void setStamping(bool on) { m_stamping = on; }
    int stampCount() const { return m_stampCount; }

private:
    struct Stamp
    {
        double phaseX = 0; // the offset of the line's top left from the whole pixel below it
        double phaseY = 0;
        QRgb color = 0;
        bool direct = true; // drawn directly: a stamp would not look the same
        QImage image;       // the ink; null when the line has none
        QPoint offset;      // of the image's top left from that whole pixel
    };
    struct Entry
    {
        QStaticText line;
        int draws = 0; // up to 2
        QVector<Stamp> stamps;
    };

    Entry &entry(const QString &text, const QFont &font);
    // A stamp of the line in the cache's font and render hints.
    Stamp makeStamp(const QStaticText &line, QRgb color, double phaseX, double phaseY);

    int m_maxLines;
    static constexpr int kMaxStamps = 4096;
    QFont m_font;
    QPainter::RenderHints m_hints;
    QHash<QString, Entry> m_lines;
    int m_stampCount = 0;
    bool m_stamping = true;
    QHash<QRgb, bool> m_stampsMatch; // per colour: whether stamps look as the direct drawing
};

// A QCPItemText drawn from cached line layouts. Plain texts (no rotation, box pen or brush) look as QCPItemText
// draws them; any other text is drawn by QCPItemText itself.
class ZirCachedText : public QCPItemText
{
    Q_OBJECT
public:
    // Sharing the cache with other texts, as the cell labels of a heat map: the text is placed on the whole pixel
    // nearest to where QCPItemText places it, so that a line repeated at other places is drawn from one stamp.
    ZirCachedText(QCustomPlot *plot, ZirLabelLineCache *cache);
    // With a small cache of its own, for a text that changes often: placed where QCPItemText places it.
    explicit ZirCachedText(QCustomPlot *plot);

protected:
    void draw(QCPPainter *painter) override;

private:
    std::unique_ptr<ZirLabelLineCache> m_ownCache;
    ZirLabelLineCache *m_cache;
};
