#include "charts/ZirPlot.h"

#include "charts/ZirCachedTicker.h"
#include "charts/ZirTickLabels.h"

#include <QElapsedTimer>
#include <QPaintEngine>
#include <QPaintEvent>

// A paint buffer without alpha channel, cleared to the plot's backdrop. Only QCustomPlot::replot draws into it;
// its image is made when that happens and dropped when this plot paints directly again.
class ZirOpaquePaintBuffer : public QCPAbstractPaintBuffer
{
public:
    ZirOpaquePaintBuffer(ZirPlot *plot, const QSize &size, double devicePixelRatio)
        : QCPAbstractPaintBuffer(size, devicePixelRatio)
        , m_plot(plot)
    {
    }

    QCPPainter *startPainting() override
    {
        auto *painter = new QCPPainter(&m_image);
        painter->setRenderHint(QPainter::Antialiasing);
        return painter;
    }

    void draw(QCPPainter *painter) const override
    {
        if (painter && painter->isActive() && !m_image.isNull())
            painter->drawImage(0, 0, m_image);
    }

    // Called by QCustomPlot::replot before it draws the layers. The colour it asks for is transparent: the
    // backdrop takes its place.
    void clear(const QColor &color) override
    {
        Q_UNUSED(color)
        if (m_image.isNull()) {
            m_image = QImage(mSize * mDevicePixelRatio, QImage::Format_RGB32);
            m_image.setDevicePixelRatio(mDevicePixelRatio);
        }
        m_plot->m_buffered = true;
        QCPPainter painter(&m_image);
        m_plot->paintBackdrop(&painter, QRect(QPoint(0, 0), mSize));
        m_plot->drawBackground(&painter);
    }

    void release() { m_image = QImage(); }

protected:
    void reallocateBuffer() override
    {
        setInvalidated();
        release();
    }

private:
    ZirPlot *m_plot;
    QImage m_image;
};

ZirPlot::ZirPlot(QWidget *parent)
    : QCustomPlot(parent)
{
    // The bottom buffer is created here; QCustomPlot adds the others as its layers need them.
    m_base = new ZirOpaquePaintBuffer(this, viewport().size(), bufferDevicePixelRatio());
    mPaintBuffers.clear();
    mPaintBuffers.append(QSharedPointer<QCPAbstractPaintBuffer>(m_base));
    // The overlay layer (only used for selection rectangles, which these charts do not offer) shares the bottom
    // buffer instead of adding a second full-size one when QCustomPlot::replot draws.
    if (QCPLayer *overlay = layer(QStringLiteral("overlay")))
        overlay->setMode(QCPLayer::lmLogical);
    // Every pixel is painted: nothing beneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    takeImageDpi();
    // Ticks and labels of an axis that stays are not made again at every paint.
    for (QCPAxis *axis : axisRect()->axes()) {
        axis->setTicker(QSharedPointer<QCPAxisTicker>(new ZirCachedTicker));
        zirUseTickLabelPainter(axis);
    }
}

bool ZirPlot::ownsBuffers() const
{
    return !mPaintBuffers.isEmpty() && mPaintBuffers.first().data() == m_base;
}

void ZirPlot::replot(QCustomPlot::RefreshPriority refreshPriority)
{
    // A queued replot comes back through this slot; OpenGL buffers are drawn by QCustomPlot alone.
    if (refreshPriority == rpQueuedReplot || !ownsBuffers()) {
        QCustomPlot::replot(refreshPriority);
        return;
    }
    if (mReplotting)
        return;
    mReplotting = true;
    mReplotQueued = false;
    emit beforeReplot();
    if (m_buffered) {
        m_buffered = false;
        m_base->release();
    }
    if ((refreshPriority == rpRefreshHint && mPlottingHints.testFlag(QCP::phImmediateRefresh))
        || refreshPriority == rpImmediateRefresh)
        repaint();
    else
        update();
    emit afterReplot();
    mReplotting = false;
}

void ZirPlot::resizeEvent(QResizeEvent *event)
{
    Q_UNUSED(event)
    setViewport(rect());
    replot(rpQueuedRefresh);
}

int ZirPlot::metric(PaintDeviceMetric metric) const
{
    // Text is drawn at the resolution of images, as in the paint buffers and exports, which is also the one
    // QCustomPlot measures text with for its layout; the screen's may differ from it (a window on another
    // screen, an application that fixes 96 dpi).
    if ((metric == PdmDpiX && m_imageDpiX > 0) || (metric == PdmDpiY && m_imageDpiY > 0))
        return metric == PdmDpiX ? m_imageDpiX : m_imageDpiY;
    return QCustomPlot::metric(metric);
}

void ZirPlot::takeImageDpi()
{
    const QImage probe(1, 1, QImage::Format_RGB32);
    m_imageDpiX = probe.logicalDpiX();
    m_imageDpiY = probe.logicalDpiY();
}

void ZirPlot::paintBackdrop(QPainter *painter, const QRect &area)
{
    const bool opaqueBrush = mBackgroundBrush.style() == Qt::SolidPattern && mBackgroundBrush.color().alpha() == 255;
    if (!opaqueBrush || !mViewport.contains(area))
        painter->fillRect(area, palette().window());
    if (mBackgroundBrush.style() != Qt::NoBrush)
        painter->fillRect(mViewport & area, mBackgroundBrush);
}

void ZirPlot::paintEvent(QPaintEvent *event)
{
    if (!ownsBuffers()) {
        // Buffers rebuilt by QCustomPlot itself (OpenGL switched on): its own painting.
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        QCustomPlot::paintEvent(event);
        return;
    }
    takeImageDpi();
    QCPPainter painter(this);
    if (!painter.isActive())
        return;
    if (m_buffered) {
        if (mViewport != rect())
            painter.fillRect(rect(), palette().window());
        for (const QSharedPointer<QCPAbstractPaintBuffer> &buffer : qAsConst(mPaintBuffers))
            buffer->draw(&painter);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    // Lines are cut where the paint device or the repainted area ends, which moves their dashes and the edge
    // pixels of antialiased strokes: a plot reaching beyond the device (a grab of a part of it, a plot larger
    // than its window) or repainted in part (an expose, a widget on top going away) is drawn whole into an
    // image first, so that every part shows the picture a full paint shows.
    const QPaintDevice *target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    const QRect onTarget = painter.deviceTransform().mapRect(QRectF(rect())).toAlignedRect();
    if (target && QRect(0, 0, target->width(), target->height()).contains(onTarget)
        && QRegion(rect()).subtracted(event->region()).isEmpty()) {
        drawFrame(&painter);
    } else {
        QImage frame(size() * devicePixelRatioF(), QImage::Format_RGB32);
        frame.setDevicePixelRatio(devicePixelRatioF());
        QCPPainter framePainter(&frame);
        drawFrame(&framePainter);
        framePainter.end();
        painter.drawImage(0, 0, frame);
    }
    mReplotTime = timer.nsecsElapsed() * 1e-6;
    mReplotTimeAverage = qFuzzyIsNull(mReplotTimeAverage) ? mReplotTime : mReplotTimeAverage * 0.9 + mReplotTime * 0.1;
}

void ZirPlot::drawFrame(QCPPainter *painter)
{
    // The state a paint buffer's painter starts with, not the widget's pen and font.
    painter->setPen(QPen());
    painter->setFont(QFont());
    paintBackdrop(painter, rect()); // aliased: an antialiased fill leaves a trace of the old picture at the clip
    painter->setRenderHint(QPainter::Antialiasing);
    draw(painter); // layout, background pixmap, layers
}
