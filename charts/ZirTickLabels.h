#pragma once

#include <QImage>
#include <QSet>
#include <QTextLayout>
#include <qcustomplot.h>

#include <memory>

// Draws the tick labels of an axis as QCustomPlot's own axis painter does, at a steady cost:
// - every label of the axis fits into the label cache (QCustomPlot keeps 16 per axis, so an axis with more labels
//   makes every label anew at every paint);
// - a label seen for the first time is drawn into a scratch image kept for the purpose and shown from there,
//   instead of into a new image that goes into the cache: labels that change at every paint cost about what
//   drawing them straight costs, and look as cached ones. A label seen again is cached as QCustomPlot caches it;
// - the parameters the cache depends on are compared, not formatted into a text at every paint. The number
//   style of logarithmic axes is among them (QCustomPlot keeps labels drawn for another scale type);
// - the axis label (the title) is measured and laid out once, not twice at every paint.
class ZirTickLabelPainter : public QCPAxisPainterPrivate
{
public:
    // Takes over the settings of the painter it replaces.
    ZirTickLabelPainter(QCustomPlot *plot, const QCPAxisPainterPrivate &settings);

    void draw(QCPPainter *painter) override;

    // Labels drawn through the scratch image so far, and labels in the cache.
    int scratchDraws() const { return m_scratchDraws; }
    int cachedLabels() const { return mLabelCache.size(); }

protected:
    QByteArray generateLabelParameterHash() const override;
    void placeTickLabel(QCPPainter *painter, double position, int distanceToAxis, const QString &text,
                        QSize *tickLabelsSize) override;

private:
    // The axis label, drawn as QCustomPlot draws it after the tick labels, with its measure and layout kept.
    void drawTitle(QCPPainter *painter);

    struct LabelParameters
    {
        double pixelRatio = 0;
        double rotation = 0;
        int side = 0;
        bool substituteExponent = false;
        bool multiplyCross = false;
        bool abbreviatePowers = false;
        QRgba64 color{};
        QFont font;
        bool operator==(const LabelParameters &o) const;
    };
    LabelParameters labelParameters() const;
    mutable LabelParameters m_parameters;
    mutable QByteArray m_hash;
    mutable bool m_hashValid = false;
    QSet<QString> m_seen; // labels drawn once through the scratch image and not cached yet
    QByteArray m_seenHash;
    // Where labels seen for the first time are drawn, as into a cached image.
    QImage m_scratch;
    std::unique_ptr<QCPPainter> m_scratchPainter;
    int m_scratchDraws = 0;
    QSize m_tickLabelsSize; // of the largest tick label drawn at this paint
    // The measure and layout of the axis label, and what they were made from.
    QString m_titleText;
    QFont m_titleFont;
    int m_titleDpi = 0;
    Qt::LayoutDirection m_titleDirection = Qt::LeftToRight;
    QRect m_titleBounds;
    std::unique_ptr<QTextLayout> m_titleLayout;
    bool m_titleValid = false;
};

// Gives the axis a ZirTickLabelPainter (once) and returns it.
ZirTickLabelPainter *zirUseTickLabelPainter(QCPAxis *axis);
