#include "charts/ZirPlot.h"

#include <QPaintEvent>

// A paint buffer without alpha channel, cleared to the plot's backdrop.
class ZirOpaquePaintBuffer : public QCPAbstractPaintBuffer
{
public:
    ZirOpaquePaintBuffer(ZirPlot *plot, const QSize &size, double devicePixelRatio)
        : QCPAbstractPaintBuffer(size, devicePixelRatio)
        , m_plot(plot)
    {
        ZirOpaquePaintBuffer::reallocateBuffer();
    }

    QCPPainter *startPainting() override
    {
        auto *painter = new QCPPainter(&m_image);
        painter->setRenderHint(QPainter::Antialiasing);
        return painter;
    }

    void draw(QCPPainter *painter) const override
    {
        if (painter && painter->isActive())
            painter->drawImage(0, 0, m_image);
    }

    // The colour QCustomPlot asks for is transparent: the backdrop takes its place.
    void clear(const QColor &color) override
    {
        Q_UNUSED(color)
        m_plot->paintBackdrop(&m_image);
    }

protected:
    void reallocateBuffer() override
    {
        setInvalidated();
        m_image = QImage(mSize * mDevicePixelRatio, QImage::Format_RGB32);
        m_image.setDevicePixelRatio(mDevicePixelRatio);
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
    if (QCPLayer *overlay = layer(QStringLiteral("overlay")))
        overlay->setMode(QCPLayer::lmLogical);
    // Every pixel is painted from the opaque buffer: nothing beneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ZirPlot::paintBackdrop(QImage *image)
{
    const bool opaqueBrush = mBackgroundBrush.style() == Qt::SolidPattern && mBackgroundBrush.color().alpha() == 255
        && mViewport.contains(QRect(QPoint(0, 0), image->size() / image->devicePixelRatioF()));
    if (opaqueBrush && mBackgroundPixmap.isNull()) {
        image->fill(mBackgroundBrush.color());
        return;
    }
    image->fill(palette().window().color());
    QCPPainter painter(image);
    if (mBackgroundBrush.style() != Qt::NoBrush)
        painter.fillRect(mViewport, mBackgroundBrush);
    drawBackground(&painter);
}

void ZirPlot::paintEvent(QPaintEvent *event)
{
    if (mPaintBuffers.isEmpty() || mPaintBuffers.first().data() != m_base) {
        // Buffers rebuilt by QCustomPlot itself (OpenGL switched on): its own painting.
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        QCustomPlot::paintEvent(event);
        return;
    }
    QCPPainter painter(this);
    if (!painter.isActive())
        return;
    if (mViewport != rect())
        painter.fillRect(rect(), palette().window());
    for (const QSharedPointer<QCPAbstractPaintBuffer> &buffer : qAsConst(mPaintBuffers))
        buffer->draw(&painter);
}
