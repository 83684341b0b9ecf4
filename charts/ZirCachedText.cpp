/*
 * Draws plot labels from laid-out lines kept in a cache, and draws lines that come back from small
 * images of their ink. ZirCachedText::draw splits its text at newlines, fetches each line through
 * line(), computes the box QCPItemText would, and passes each line to the cache's draw. That draw
 * uses glyphs for a line seen once or for an unsuitable painter; from the second draw on it finds
 * a stamp by colour and subpixel phase, and makeStamp creates it on first need. A new font, new
 * render hints or reaching a size limit empties the cache.
 */
#include "charts/ZirCachedText.h"

#include <QVarLengthArray>
#include <QtMath>

#include <cmath>

ZirLabelLineCache::Entry &ZirLabelLineCache::entry(const QString &text, const QFont &font)
{
    // Every line and stamp is made in m_font, so a new font, m_maxLines lines or kMaxStamps stamps
    // drops them all. The colour verdicts in m_stampsMatch survive unless the font itself changed.
    if (font != m_font || m_lines.size() >= m_maxLines || m_stampCount >= kMaxStamps) {
        m_lines.clear();
        m_stampCount = 0;
        if (font != m_font)
            m_stampsMatch.clear();
        m_font = font;
    }
    auto it = m_lines.find(text);
    if (it == m_lines.end()) {
        // A new line is laid out once with an identity transform; its draw count starts at 0 and
        // it has no stamps.
        Entry entry;
        entry.line.setText(text);
        entry.line.setTextFormat(Qt::PlainText);
        entry.line.setPerformanceHint(QStaticText::AggressiveCaching);
        entry.line.prepare(QTransform(), font);
        it = m_lines.insert(text, entry);
    }
    return it.value();
}

QStaticText ZirLabelLineCache::line(const QString &text, const QFont &font)
{
    // A copy of the implicitly shared QStaticText is returned, so the caller's line stays valid
    // after a later lookup empties the cache.
    return entry(text, font).line;
}

namespace {

// The line drawn straight onto an opaque background.
QImage directOn(QRgb background, const QSize &size, const QPointF &at, const QStaticText &line, const QFont &font,
                const QColor &color, QPainter::RenderHints hints)
{
    // RGB32 so that the result can be compared pixel by pixel with ink composited onto the same
    // background.
    QImage image(size, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHints(hints);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawStaticText(at, line);
    return image;
}

bool sameWithin(const QImage &a, const QImage &b, int tolerance)
{
    // Both images have the same size here, since both are made from one size in makeStamp. Only
    // red, green and blue are compared, each within tolerance; alpha is ignored because both
    // images are opaque.
    for (int y = 0; y < a.height(); ++y) {
        const auto *la = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *lb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (qAbs(qRed(la[x]) - qRed(lb[x])) > tolerance || qAbs(qGreen(la[x]) - qGreen(lb[x])) > tolerance
                || qAbs(qBlue(la[x]) - qBlue(lb[x])) > tolerance)
                return false;
        }
    }
    return true;
}

} // namespace

ZirLabelLineCache::Stamp ZirLabelLineCache::makeStamp(const QStaticText &line, QRgb rgba, double phaseX,
                                                      double phaseY)
{
    // The ink is drawn at its subpixel phase into a transparent image with a margin. Once per
    // colour, compositing that ink is checked against drawing directly. The ink is then cropped to
    // its tight bounds.
    const QFont &font = m_font;
    const QColor color = QColor::fromRgba(rgba);
    const QPainter::RenderHints hints = m_hints;
    Stamp stamp;
    stamp.color = rgba;
    stamp.phaseX = phaseX;
    stamp.phaseY = phaseY;
    // Room for ink beyond the layout box (bearings, accents); ink reaching the border gets no stamp.
    const int margin = qCeil(QFontMetricsF(font).height() / 3) + 2;
    const QSize size(qCeil(line.size().width()) + 2 * margin + 1, qCeil(line.size().height()) + 2 * margin + 1);
    // Keeping the phase in the drawing position gives the ink the same antialiasing a direct draw
    // has at that fractional offset.
    const QPointF at(margin + phaseX, margin + phaseY);
    QImage ink(size, QImage::Format_ARGB32_Premultiplied);
    ink.fill(Qt::transparent);
    {
        QPainter painter(&ink);
        painter.setRenderHints(hints);
        painter.setFont(font);
        painter.setPen(color);
        painter.drawStaticText(at, line);
    }
    // A font drawn otherwise on an opaque surface than on a transparent one (subpixel antialiasing, gamma
    // corrected blending) gets no stamps: they would not look the same. The first stamp with ink of a font and
    // colour tells.
    auto match = m_stampsMatch.find(rgba);
    // The ink is tested on white, then on mid grey. A colour with a verdict skips the loop, and a
    // failed white test records false, which stops the loop before grey. A colour that passes both
    // is recorded only below, once a stamp with ink exists, so a line without ink leaves the
    // colour to be tested again.
    for (const QRgb background : {qRgb(255, 255, 255), qRgb(128, 128, 128)}) {
        if (match != m_stampsMatch.end())
            break;
        QImage stamped(size, QImage::Format_RGB32);
        stamped.fill(background);
        {
            QPainter painter(&stamped);
            painter.drawImage(0, 0, ink);
        }
        if (!sameWithin(stamped, directOn(background, size, at, line, font, color, hints), 2))
            match = m_stampsMatch.insert(rgba, false);
    }
    // A colour that differs gets a direct stamp, so its lines are drawn glyph by glyph from then
    // on.
    if (match != m_stampsMatch.end() && !match.value())
        return stamp;
    const int width = ink.width();
    const int height = ink.height();
    int left = width;
    int right = -1;
    int top = height;
    int bottom = -1;
    // This scan finds the bounding box of every pixel with any alpha. Rows run top down, so the
    // last row with ink sets bottom.
    for (int y = 0; y < height; ++y) {
        const auto *pixels = reinterpret_cast<const QRgb *>(ink.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            if (qAlpha(pixels[x]) != 0) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = y;
            }
        }
    }
    const QRect bounds(QPoint(left, top), QPoint(right, bottom));
    // Ink touching the border may have been cut off, so such a stamp stays direct. With no ink,
    // left stays width and right stays -1, which passes this test and gives empty bounds: a stamp
    // with a null image that draws nothing.
    if (left == 0 || top == 0 || right == width - 1 || bottom == height - 1)
        return stamp;
    stamp.direct = false;
    if (!bounds.isEmpty()) {
        m_stampsMatch.insert(rgba, true);
        // The offset is measured from the whole pixel, which sits at (margin, margin) in the ink
        // image. With margin 7, ink starting at (9, 8) gets offset (2, 1).
        stamp.offset = bounds.topLeft() - QPoint(margin, margin);
        stamp.image = ink.copy(bounds);
    }
    return stamp;
}

void ZirLabelLineCache::draw(QPainter *painter, const QPointF &topLeft, const QString &text, const QFont &font,
                             const QColor &color, const QStaticText &line)
{
    // Painter state is set only for lines drawn glyph by glyph: a stamp needs none.
    const auto drawDirectly = [&] {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(color));
        painter->setFont(font);
        painter->drawStaticText(topLeft, line);
    };
    const QTransform device = painter->deviceTransform();
    // Stamps are used only under a pure translation, full opacity and source-over blending. Any
    // other painter gets glyphs and bypasses the cache entirely.
    const bool stampable = device.type() <= QTransform::TxTranslate && painter->opacity() == 1.0
        && painter->compositionMode() == QPainter::CompositionMode_SourceOver;
    // Stamps hold ink drawn with m_hints, so a painter with other hints first empties the lines,
    // stamps and colour verdicts.
    if (stampable && painter->renderHints() != m_hints) {
        m_lines.clear();
        m_stampCount = 0;
        m_stampsMatch.clear();
        m_hints = painter->renderHints();
    }
    Entry *entry = stampable ? &this->entry(text, font) : nullptr;
    // A line seen once may never come again (a changing value): it is drawn directly. The count stops at 2.
    if (entry && entry->draws < 2)
        ++entry->draws;
    // With stamping off, draws are still counted, so turning it on later stamps lines already seen
    // twice.
    if (!entry || entry->draws < 2 || !m_stamping) {
        drawDirectly();
        return;
    }
    // The stamp is placed on whole device pixels (QCustomPlot paints shifted by half a pixel).
    const QPointF onDevice = topLeft + QPointF(device.dx(), device.dy());
    // Example: topLeft x 10.3 with a device dx of 0.5 is 10.8 on the device: whole pixel 10, phase
    // 0.8. A stamp is reused only at exactly that phase and colour.
    const QPointF whole(std::floor(onDevice.x()), std::floor(onDevice.y()));
    const double phaseX = onDevice.x() - whole.x();
    const double phaseY = onDevice.y() - whole.y();
    const QRgb rgba = color.rgba();
    const Stamp *stamp = nullptr;
    for (const Stamp &s : qAsConst(entry->stamps)) {
        if (s.phaseX == phaseX && s.phaseY == phaseY && s.color == rgba) {
            stamp = &s;
            break;
        }
    }
    if (!stamp) {
        entry->stamps.append(makeStamp(entry->line, rgba, phaseX, phaseY));
        // Every made stamp counts towards kMaxStamps, direct or not; the next entry() call empties
        // the cache at that count.
        ++m_stampCount;
        stamp = &entry->stamps.constLast();
    }
    // A null image means the line has no ink, so nothing is drawn. The subtraction below turns the
    // device position back into painter coordinates, which the painter translates again.
    if (stamp->direct)
        drawDirectly();
    else if (!stamp->image.isNull())
        painter->drawImage(whole + QPointF(stamp->offset) - QPointF(device.dx(), device.dy()), stamp->image);
}

ZirCachedText::ZirCachedText(QCustomPlot *plot, ZirLabelLineCache *cache)
    : QCPItemText(plot)
    , m_cache(cache)
{
}

// m_ownCache is declared before m_cache, so it already exists when m_cache takes its pointer.
ZirCachedText::ZirCachedText(QCustomPlot *plot)
    : QCPItemText(plot)
    , m_ownCache(new ZirLabelLineCache(64))
    , m_cache(m_ownCache.get())
{
}

void ZirCachedText::draw(QCPPainter *painter)
{
    // A box counts only when a pen or brush has a visible style and non-zero alpha. Boxed texts,
    // rotated texts and scaled or rotated painters go to QCPItemText.
    const bool boxed = (mainBrush().style() != Qt::NoBrush && mainBrush().color().alpha() != 0)
        || (mainPen().style() != Qt::NoPen && mainPen().color().alpha() != 0);
    if (!qFuzzyIsNull(mRotation) || boxed || painter->transform().type() > QTransform::TxTranslate) {
        QCPItemText::draw(painter);
        return;
    }
    // A label without a finite place (a one-cell-wide map has no cell spacing) is not drawn.
    QPointF anchor = position->pixelPosition();
    if (mText.isEmpty() || !qIsFinite(anchor.x()) || !qIsFinite(anchor.y()))
        return;
    // With a shared cache the anchor is rounded to the nearest whole pixel, so one line at
    // different cells keeps one phase and one stamp.
    if (!m_ownCache)
        anchor = anchor.toPoint();

    const QFont font = mainFont();
    // Shared copies: a later lookup may empty the cache.
    QVarLengthArray<QStaticText, 8> lines;
    // The texts are kept beside their layouts because the cache's draw finds stamps by text.
    QVarLengthArray<QString, 8> texts;
    qreal width = 0;
    qreal height = 0;
    int start = 0;
    while (true) {
        const int end = mText.indexOf(QLatin1Char('\n'), start);
        // A length of -1 takes the rest after the last newline: "a\nb" gives "a" then "b", and a
        // trailing newline gives a last empty line.
        texts.append(mText.mid(start, end < 0 ? -1 : end - start));
        const QStaticText line = m_cache->line(texts[texts.size() - 1], font);
        lines.append(line);
        width = qMax(width, line.size().width());
        height += line.size().height();
        if (end < 0)
            break;
        start = end + 1;
    }

    // The same box geometry as QCPItemText: the text rect (the whole pixels the text covers when aligned at the
    // origin), padding, then the position alignment, all placed relative to the anchor.
    qreal alignedLeft = 0;
    if (mTextAlignment & Qt::AlignHCenter)
        alignedLeft = -width / 2;
    else if (mTextAlignment & Qt::AlignRight)
        alignedLeft = -width;
    qreal alignedTop = 0;
    if (mTextAlignment & Qt::AlignVCenter)
        alignedTop = -height / 2;
    else if (mTextAlignment & Qt::AlignBottom)
        alignedTop = -height;
    QRect textRect = QRectF(alignedLeft, alignedTop, width, height).toAlignedRect();
    textRect.moveTopLeft(QPoint(0, 0));
    QRect textBoxRect = textRect.adjusted(-mPadding.left(), -mPadding.top(), mPadding.right(), mPadding.bottom());
    // Alignment is applied at the origin and the anchor added later, so the box keeps whole-pixel
    // edges whatever the anchor's fraction.
    const QPoint textPos = getTextDrawPoint(QPointF(0, 0), textBoxRect, mPositionAlignment).toPoint();
    textBoxRect.moveTopLeft(textPos);
    textRect.moveTopLeft(textPos + QPoint(mPadding.left(), mPadding.top()));
    if (!QRectF(textBoxRect).translated(anchor).intersects(clipRect()))
        return;

    const QColor color = mainColor();
    // The text's own height is centred or bottomed within the whole-pixel rect, which can be up to
    // one pixel taller.
    qreal y = anchor.y() + textRect.top();
    if (mTextAlignment & Qt::AlignVCenter)
        y += (textRect.height() - height) / 2;
    else if (mTextAlignment & Qt::AlignBottom)
        y += textRect.height() - height;
    for (int i = 0; i < lines.size(); ++i) {
        const QStaticText &line = lines.at(i);
        const qreal lineWidth = line.size().width();
        qreal x = anchor.x() + textRect.left();
        // Each line is aligned on its own within the rect: a 12.6-wide line centred in 22 starts
        // 4.7 in.
        if (mTextAlignment & Qt::AlignHCenter)
            x += (textRect.width() - lineWidth) / 2;
        else if (mTextAlignment & Qt::AlignRight)
            x += textRect.width() - lineWidth;
        m_cache->draw(painter, QPointF(x, y), texts.at(i), font, color, line);
        y += line.size().height();
    }
}
