/*
 * Replaces an axis's QCustomPlot painter with one that keys the label cache by compared
 * parameters, draws first-time labels through a reused scratch image, and keeps the title's
 * measure and layout. zirUseTickLabelPainter swaps the painter into the axis through a member
 * pointer and copies the old painter's settings. draw then lets the base class draw the ticks and
 * tick labels, whose placement calls come back to placeTickLabel. It draws the title last, placed
 * from the largest tick label size those calls recorded. generateLabelParameterHash rebuilds the
 * hash the cache depends on only when one of its inputs changed.
 */
#include "charts/ZirTickLabels.h"

#include <algorithm>

namespace {

// QCPAxis keeps its painter in a protected member without a setter. A pointer to that member, formed through a
// class derived from QCPAxis, reaches it on any axis (the class is never instantiated).
struct AxisPainterSlot : QCPAxis
{
    // The type of &AxisPainterSlot::mAxisPainter is a pointer to a member of QCPAxis, where the
    // member is declared, so it can be applied to any QCPAxis object and not only to this derived
    // class.
    static QCPAxisPainterPrivate *QCPAxis::*member() { return &AxisPainterSlot::mAxisPainter; }
};

// The lowest capacity of the label cache; each cached label counts as one, so this is a number of
// labels.
constexpr int kMinCachedLabels = 64;
// The width QPainter::drawText gives a line it does not wrap.
constexpr qreal kUnwrappedLineWidth = 0x01000000;

} // namespace

ZirTickLabelPainter *zirUseTickLabelPainter(QCPAxis *axis)
{
    // A reference to the axis's own pointer: assigning to it below makes the axis use the new
    // painter.
    QCPAxisPainterPrivate *&slot = axis->*AxisPainterSlot::member();
    // A second call on the same axis finds the painter already replaced and returns it unchanged.
    if (auto *own = dynamic_cast<ZirTickLabelPainter *>(slot))
        return own;
    // The new painter copies its settings from the old one, so the old one can only be deleted
    // afterwards.
    auto *painter = new ZirTickLabelPainter(axis->parentPlot(), *slot);
    delete slot;
    slot = painter;
    return painter;
}

ZirTickLabelPainter::ZirTickLabelPainter(QCustomPlot *plot, const QCPAxisPainterPrivate &settings)
    : QCPAxisPainterPrivate(plot)
{
    // Only the settings are carried over; the label cache and the parameter hash start empty, so
    // each label is made anew after the swap.
    type = settings.type;
    basePen = settings.basePen;
    lowerEnding = settings.lowerEnding;
    upperEnding = settings.upperEnding;
    labelPadding = settings.labelPadding;
    labelFont = settings.labelFont;
    labelColor = settings.labelColor;
    label = settings.label;
    tickLabelPadding = settings.tickLabelPadding;
    tickLabelRotation = settings.tickLabelRotation;
    tickLabelSide = settings.tickLabelSide;
    substituteExponent = settings.substituteExponent;
    numberMultiplyCross = settings.numberMultiplyCross;
    tickLengthIn = settings.tickLengthIn;
    tickLengthOut = settings.tickLengthOut;
    subTickLengthIn = settings.subTickLengthIn;
    subTickLengthOut = settings.subTickLengthOut;
    tickPen = settings.tickPen;
    subTickPen = settings.subTickPen;
    tickLabelFont = settings.tickLabelFont;
    tickLabelColor = settings.tickLabelColor;
    axisRect = settings.axisRect;
    viewportRect = settings.viewportRect;
    offset = settings.offset;
    abbreviateDecimalPowers = settings.abbreviateDecimalPowers;
    reversedEndings = settings.reversedEndings;
    subTickPositions = settings.subTickPositions;
    tickPositions = settings.tickPositions;
    tickLabels = settings.tickLabels;
    // Starts the cache at 64 labels; draw raises this as the axis needs and never lowers it.
    mLabelCache.setMaxCost(kMinCachedLabels);
}

bool ZirTickLabelPainter::LabelParameters::operator==(const LabelParameters &o) const
{
    // pixelRatio is compared exactly, so any change of the device pixel ratio yields a new hash.
    return pixelRatio == o.pixelRatio && rotation == o.rotation && side == o.side
        && substituteExponent == o.substituteExponent && multiplyCross == o.multiplyCross
        && abbreviatePowers == o.abbreviatePowers && color == o.color && font == o.font;
}

ZirTickLabelPainter::LabelParameters ZirTickLabelPainter::labelParameters() const
{
    // The values the hash below depends on, with the colour taken as 64-bit RGBA and the side as
    // an int.
    return {mParentPlot->bufferDevicePixelRatio(), tickLabelRotation, int(tickLabelSide), substituteExponent,
            numberMultiplyCross, abbreviateDecimalPowers, tickLabelColor.rgba64(), tickLabelFont};
}

QByteArray ZirTickLabelPainter::generateLabelParameterHash() const
{
    LabelParameters now = labelParameters();
    // The base hash is formatted again only on the first call or after a parameter changed;
    // otherwise the kept text is returned.
    if (!m_hashValid || !(now == m_parameters)) {
        // abbreviateDecimalPowers is appended so that labels drawn in the other number style do
        // not share cache entries with these.
        m_hash = QCPAxisPainterPrivate::generateLabelParameterHash() + '/'
            + QByteArray::number(int(abbreviateDecimalPowers));
        m_parameters = std::move(now);
        m_hashValid = true;
    }
    return m_hash;
}

void ZirTickLabelPainter::draw(QCPPainter *painter)
{
    // Room for every label of this axis and those of the next range.
    const int wanted = qMax(kMinCachedLabels, 2 * tickLabels.size());
    // With 20 labels the capacity stays at 64; with 50 it becomes 100. Because it only grows, a
    // shorter range never evicts labels a longer one put in.
    if (mLabelCache.maxCost() < wanted)
        mLabelCache.setMaxCost(wanted);
    // Cleared so that the size drawTitle reads comes from this paint's tick labels, which
    // placeTickLabel records as it places them; with no tick labels it stays 0×0.
    m_tickLabelsSize = QSize(0, 0);
    if (label.isEmpty()) {
        // Without a title the base draws everything, since there is nothing to measure or lay out.
        QCPAxisPainterPrivate::draw(painter);
        return;
    }
    // Everything but the axis label, which comes last.
    const QString title = label;
    // With the label emptied, the base draws the axis line, ticks and tick labels but no title;
    // the label is restored before drawTitle so the axis keeps its text.
    label.clear();
    QCPAxisPainterPrivate::draw(painter);
    label = title;
    drawTitle(painter);
}

void ZirTickLabelPainter::drawTitle(QCPPainter *painter)
{
    QPoint origin;
    switch (type) {
    // Each origin is the corner of the axis rect where the title's box begins, moved outward by
    // the axis offset.
    case QCPAxis::atLeft: origin = axisRect.bottomLeft() + QPoint(-offset, 0); break;
    case QCPAxis::atRight: origin = axisRect.bottomRight() + QPoint(+offset, 0); break;
    case QCPAxis::atTop: origin = axisRect.topLeft() + QPoint(0, -offset); break;
    case QCPAxis::atBottom: origin = axisRect.bottomLeft() + QPoint(0, +offset); break;
    }
    const bool horizontal = QCPAxis::orientation(type) == Qt::Horizontal;
    const int tickLabelsExtent = horizontal ? m_tickLabelsSize.height() : m_tickLabelsSize.width();
    const int ticksOut = qMax(tickLengthOut, subTickLengthOut);
    const int tickLabelsOut =
        !tickLabels.isEmpty() && tickLabelSide == QCPAxis::lsOutside ? tickLabelPadding + tickLabelsExtent : 0;
    // Negative tick lengths do not pull the title inward. Example: tick out 5, subtick out 2,
    // outside tick labels 30 wide with padding 4, label padding 5: the margin is 5 + 34 + 5 = 44.
    const int margin = qMax(0, ticksOut) + tickLabelsOut + labelPadding;

    painter->setFont(labelFont);
    painter->setPen(QPen(labelColor));
    // Read back after setFont, so the comparison below sees the font as resolved for this device.
    const QFont font = painter->font(); // resolved for the paint device
    const int dpi = painter->device() ? painter->device()->logicalDpiY() : 0;
    // Measuring and laying out are repeated only when the text, the resolved font, the device's
    // vertical dpi or the layout direction changed.
    if (!m_titleValid || m_titleText != label || m_titleDpi != dpi || m_titleFont != font
        || m_titleDirection != painter->layoutDirection()) {
        // A zero rect with TextDontClip gives the bounds of the text alone; their height sizes the
        // title's box.
        m_titleBounds = painter->fontMetrics().boundingRect(0, 0, 0, 0, Qt::TextDontClip, label);
        m_titleText = label;
        m_titleFont = font;
        m_titleDpi = dpi;
        m_titleDirection = painter->layoutDirection();
        m_titleValid = true;
        // One line laid out as QPainter::drawText lays it out (no wrapping, trailing spaces kept, aligned by hand);
        // text drawText rewrites (line breaks, returns, tabs) is left to it.
        m_titleLayout.reset();
        // Line breaks, returns, tabs and line separators need drawText's own handling, so such
        // text gets no layout of its own.
        const bool plain = std::none_of(label.cbegin(), label.cend(), [](QChar c) {
            return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')
                || c == QChar::LineSeparator;
        });
        if (plain) {
            m_titleLayout.reset(new QTextLayout(label, font));
            m_titleLayout->setCacheEnabled(true);
            QTextOption option(Qt::AlignLeft);
            option.setWrapMode(QTextOption::ManualWrap);
            option.setTextDirection(m_titleDirection);
            option.setFlags(option.flags() | QTextOption::IncludeTrailingSpaces);
            m_titleLayout->setTextOption(option);
            m_titleLayout->beginLayout();
            QTextLine line = m_titleLayout->createLine();
            // A width far beyond any title keeps the line from wrapping.
            line.setLineWidth(kUnwrappedLineWidth);
            line.setPosition(QPointF(0, 0));
            m_titleLayout->endLayout();
        }
    }
    const int height = m_titleBounds.height();
    const auto drawText = [&](int x, int y, int w, int h) {
        // Falls back to drawText when no layout was made or the layout did not come out as exactly
        // one line.
        if (!m_titleLayout || m_titleLayout->lineCount() != 1) {
            painter->drawText(x, y, w, h, Qt::TextDontClip | Qt::AlignCenter, label);
            return;
        }
        const QTextLine line = m_titleLayout->lineAt(0);
        // Centres the line in the box by hand: in a box 200 wide, a line with an advance of 80
        // starts 60 from x.
        line.draw(painter, QPointF(x + (w - line.horizontalAdvance()) / 2, y + (h - line.height()) / 2));
    };
    if (type == QCPAxis::atLeft || type == QCPAxis::atRight) {
        const QTransform oldTransform = painter->transform();
        // The left title is turned -90 degrees about the bottom of the axis rect, so it reads
        // upward along the axis; the right one is turned +90 degrees about the top and reads
        // downward. In both, the box is as wide as the axis rect is high.
        if (type == QCPAxis::atLeft) {
            painter->translate(origin.x() - margin - height, origin.y());
            painter->rotate(-90);
        } else {
            painter->translate(origin.x() + margin + height, origin.y() - axisRect.height());
            painter->rotate(90);
        }
        drawText(0, 0, axisRect.height(), height);
        // Restored so the rest of the plot is not drawn rotated.
        painter->setTransform(oldTransform);
    } else if (type == QCPAxis::atTop) {
        drawText(origin.x(), origin.y() - margin - height, axisRect.width(), height);
    } else {
        drawText(origin.x(), origin.y() + margin, axisRect.width(), height);
    }

    // The part of the axis that selects its label (ticks of negative length count here, unlike in the margin).
    const int selectionOffset = ticksOut + tickLabelsOut + labelPadding;
    switch (type) {
    case QCPAxis::atLeft:
        mLabelSelectionBox.setCoords(origin.x() - selectionOffset - height, axisRect.top(),
                                     origin.x() - selectionOffset, axisRect.bottom());
        break;
    case QCPAxis::atRight:
        mLabelSelectionBox.setCoords(origin.x() + selectionOffset + height, axisRect.top(),
                                     origin.x() + selectionOffset, axisRect.bottom());
        break;
    case QCPAxis::atTop:
        mLabelSelectionBox.setCoords(axisRect.left(), origin.y() - selectionOffset - height, axisRect.right(),
                                     origin.y() - selectionOffset);
        break;
    case QCPAxis::atBottom:
        mLabelSelectionBox.setCoords(axisRect.left(), origin.y() + selectionOffset + height, axisRect.right(),
                                     origin.y() + selectionOffset);
        break;
    }
    // For the right and bottom sides the far edge is given first; normalizing swaps the
    // coordinates so the box has a positive size.
    mLabelSelectionBox = mLabelSelectionBox.normalized();
}

void ZirTickLabelPainter::placeTickLabel(QCPPainter *painter, double position, int distanceToAxis,
                                         const QString &text, QSize *tickLabelsSize)
{
    // The base's own placement, which goes through the label cache; the size it reports is kept
    // for drawTitle.
    const auto cached = [&] {
        QCPAxisPainterPrivate::placeTickLabel(painter, position, distanceToAxis, text, tickLabelsSize);
        m_tickLabelsSize = *tickLabelsSize;
    };
    const QTransform device = painter->deviceTransform();
    // The scratch image stands in for a cached image only at a device pixel ratio of 1 and with a
    // transform that at most translates. For empty text, caching turned off, a no-caching painter,
    // other ratios or transforms, and labels already cached, the base places the label.
    if (text.isEmpty() || !mParentPlot->plottingHints().testFlag(QCP::phCacheLabels)
        || painter->modes().testFlag(QCPPainter::pmNoCaching)
        || !qFuzzyCompare(1.0, mParentPlot->bufferDevicePixelRatio())
        || device.type() > QTransform::TxTranslate || mLabelCache.contains(text)) {
        cached();
        return;
    }
    // The seen labels belong to one parameter hash, the one the base last stored; after a change
    // they would be drawn differently, so they are forgotten.
    if (m_seenHash != mLabelParameterHash) {
        m_seen.clear();
        m_seenHash = mLabelParameterHash;
    }
    // Seen before: cached from now on.
    if (m_seen.remove(text)) {
        cached();
        return;
    }
    const TickLabelData data = getTickLabelData(painter->font(), text);
    // Keeps the set bounded: with a capacity of 64 it is emptied once it holds 256 labels, so
    // labels that never repeat cannot make it grow without end.
    if (m_seen.size() >= 4 * mLabelCache.maxCost())
        m_seen.clear();
    m_seen.insert(text);
    ++m_scratchDraws;

    // Placed and dropped at the border as the cached image would be.
    QPointF anchor;
    switch (type) {
    // Outside the axis rect by the label's distance and the axis offset, at the tick's position
    // along the axis.
    case QCPAxis::atLeft: anchor = QPointF(axisRect.left() - distanceToAxis - offset, position); break;
    case QCPAxis::atRight: anchor = QPointF(axisRect.right() + distanceToAxis + offset, position); break;
    case QCPAxis::atTop: anchor = QPointF(position, axisRect.top() - distanceToAxis - offset); break;
    case QCPAxis::atBottom: anchor = QPointF(position, axisRect.bottom() + distanceToAxis + offset); break;
    }
    const QRect bounds = data.rotatedTotalBounds;
    const QPointF topLeft = anchor + getTickLabelDrawOffset(data) + bounds.topLeft();
    bool clippedByBorder = false;
    // Only outside labels are dropped, and only when their bounds leave the viewport along the
    // axis: a bottom label spanning x 795 to 830 in a viewport ending at 800 is not drawn.
    if (tickLabelSide == QCPAxis::lsOutside) {
        if (QCPAxis::orientation(type) == Qt::Horizontal)
            clippedByBorder = topLeft.x() + bounds.width() > viewportRect.right() || topLeft.x() < viewportRect.left();
        else
            clippedByBorder = topLeft.y() + bounds.height() > viewportRect.bottom() || topLeft.y() < viewportRect.top();
    }
    // A dropped label does not count towards the tick label size.
    if (clippedByBorder)
        return;
    // Drawn into the scratch image as into a cached one, and shown where the cached one would land: on the
    // nearest whole device pixel.
    const QSize size = bounds.size();
    // The image only grows, to the larger of each dimension. The painter is ended before the image
    // it paints on is replaced, then opened again on the new one.
    if (m_scratch.width() < size.width() || m_scratch.height() < size.height()) {
        m_scratchPainter.reset();
        m_scratch = QImage(size.expandedTo(m_scratch.size()), QImage::Format_ARGB32_Premultiplied);
        m_scratchPainter.reset(new QCPPainter(&m_scratch));
    }
    const QRect area(QPoint(0, 0), size);
    // Clipped to this label's area, since the image may be larger because of earlier labels.
    m_scratchPainter->setClipRect(area);
    // Source mode lets the transparent fill overwrite what an earlier label left, which SourceOver
    // would keep; normal blending is then restored for the text.
    m_scratchPainter->setCompositionMode(QPainter::CompositionMode_Source);
    m_scratchPainter->fillRect(area, Qt::transparent);
    m_scratchPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The caller's pen sets the text colour.
    m_scratchPainter->setPen(painter->pen());
    // Offset so that the label's bounds start at the image's top-left corner.
    drawTickLabel(m_scratchPainter.get(), -bounds.left(), -bounds.top(), data);
    const QPointF shift(device.dx(), device.dy());
    const QPointF onDevice = topLeft + shift;
    // Rounds in device coordinates, then removes the shift. With a top-left of 10.4 and a device
    // offset of 0.3, 10.7 rounds to 11, and the image is drawn at 10.7 logical.
    const QPointF whole(qRound(onDevice.x()), qRound(onDevice.y()));
    painter->drawImage(whole - shift, m_scratch, QRectF(area));
    // Grows the size reported to the caller, as a cached label would, and keeps it for drawTitle.
    tickLabelsSize->setWidth(qMax(tickLabelsSize->width(), bounds.width()));
    tickLabelsSize->setHeight(qMax(tickLabelsSize->height(), bounds.height()));
    m_tickLabelsSize = *tickLabelsSize;
}
