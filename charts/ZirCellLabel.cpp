/*
 * Draws heat-map cell labels from line layouts kept in a shared cache. line() lays out each text
 * once for a font and keeps it by text. ZirCellLabel::draw leaves rotated, boxed or transformed
 * labels to QCPItemText. For other labels it splits the text at newlines, sizes a box from the
 * cached layouts, and draws each line aligned in the text rect with drawStaticText.
 */
#include "charts/ZirCellLabel.h"

#include <QVarLengthArray>
#include <QtMath>

QStaticText ZirLabelLineCache::line(const QString &text, const QFont &font)
{
    // Layouts are made in m_font, so a new font invalidates them all; the size limit stops the
    // hash from growing while texts keep changing.
    if (font != m_font || m_lines.size() >= kMaxLines) {
        m_lines.clear();
        m_font = font;
    }
    auto it = m_lines.find(text);
    if (it == m_lines.end()) {
        // A line is laid out once with an identity transform and reused for every later draw of
        // the same text.
        QStaticText staticText(text);
        staticText.setTextFormat(Qt::PlainText);
        staticText.setPerformanceHint(QStaticText::AggressiveCaching);
        staticText.prepare(QTransform(), font);
        it = m_lines.insert(text, staticText);
    }
    // A copy of the implicitly shared layout is returned, so it outlives a later clear of the
    // cache.
    return it.value();
}

ZirCellLabel::ZirCellLabel(QCustomPlot *plot, ZirLabelLineCache *cache)
    : QCPItemText(plot)
    , m_cache(cache)
{
}

void ZirCellLabel::draw(QCPPainter *painter)
{
    // A box counts only when a pen or brush has a visible style and non-zero alpha. Such labels,
    // rotated ones and scaled or rotated painters go to QCPItemText.
    const bool boxed = (mainBrush().style() != Qt::NoBrush && mainBrush().color().alpha() != 0)
        || (mainPen().style() != Qt::NoPen && mainPen().color().alpha() != 0);
    if (!qFuzzyIsNull(mRotation) || boxed || painter->transform().type() > QTransform::TxTranslate) {
        QCPItemText::draw(painter);
        return;
    }
    // A label without a finite place (a one-cell-wide map has no cell spacing) is not drawn.
    const QPointF anchor = position->pixelPosition();
    if (mText.isEmpty() || !qIsFinite(anchor.x()) || !qIsFinite(anchor.y()))
        return;

    const QFont font = mainFont();
    // Shared copies: a later lookup may empty the cache.
    QVarLengthArray<QStaticText, 8> lines;
    qreal width = 0;
    qreal height = 0;
    int start = 0;
    while (true) {
        const int end = mText.indexOf(QLatin1Char('\n'), start);
        // A length of -1 takes the rest after the last newline, so "a\nb" gives "a" then "b".
        const QStaticText line = m_cache->line(mText.mid(start, end < 0 ? -1 : end - start), font);
        lines.append(line);
        width = qMax(width, line.size().width());
        height += line.size().height();
        if (end < 0)
            break;
        start = end + 1;
    }

    // The same box geometry as QCPItemText: text rect, padding, then the position alignment.
    QRect textRect(0, 0, qCeil(width), qCeil(height));
    QRect textBoxRect = textRect.adjusted(-mPadding.left(), -mPadding.top(), mPadding.right(), mPadding.bottom());
    // The anchor goes straight into getTextDrawPoint, and the result is rounded to a whole pixel
    // with toPoint.
    const QPointF textPos = getTextDrawPoint(anchor, textBoxRect, mPositionAlignment);
    textBoxRect.moveTopLeft(textPos.toPoint());
    textRect.moveTopLeft(textPos.toPoint() + QPoint(mPadding.left(), mPadding.top()));
    // A label whose box lies outside the clip rect draws nothing.
    if (!textBoxRect.intersects(clipRect()))
        return;

    // Pen, brush and font are set once for all lines and stay set on the painter afterwards.
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(mainColor()));
    painter->setFont(font);
    qreal y = textRect.top();
    for (const QStaticText &line : lines) {
        const qreal lineWidth = line.size().width();
        qreal x = textRect.left();
        // Example: a 12.6-wide line centred in a rect 21 wide starts 4.2 in.
        if (mTextAlignment & Qt::AlignHCenter)
            x += (textRect.width() - lineWidth) / 2;
        else if (mTextAlignment & Qt::AlignRight)
            x += textRect.width() - lineWidth;
        painter->drawStaticText(QPointF(x, y), line);
        y += line.size().height();
    }
}
