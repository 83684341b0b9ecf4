/*
 * A grid of checkable buttons, one per cell, where each cell owns one bit of a vector of 16-bit
 * mask words given by the bit function. The label function gives the button text. Clicks,
 * select-all and rubber-band selection all go through onCellClicked, which updates m_masks,
 * refreshes the bound select-all box and emits the change signals. setMasks loads words and syncs
 * the buttons without emitting. A transparent Band child, kept over the whole grid and above the
 * buttons, paints the rectangle formed by the two stored drag points.
 */
#include "dialogs/ZirSpadGrid.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// Transparent layer over the buttons that draws the rubber band; mouse events pass through it.
class ZirSpadGrid::Band : public QWidget
{
public:
    explicit Band(ZirSpadGrid *grid)
        : QWidget(grid), m_grid(grid)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Asks the grid for the current rectangle. It is null while fewer than two drag points are
        // stored, so nothing is drawn between drags.
        const QRect band = m_grid->bandRect();
        if (band.isNull())
            return;
        QPainter painter(this);
        painter.setPen(QPen(Qt::blue));
        painter.setBrush(Qt::NoBrush);
        // drawRect(QRect) covers width + 1 pixels; the band includes both corners.
        painter.drawRect(band.adjusted(0, 0, -1, -1));
    }

private:
    ZirSpadGrid *m_grid;
};

namespace {

constexpr int kButtonWidth = 40;
constexpr int kButtonHeight = 30;
constexpr int kBitsPerWord = 16;

} // namespace

ZirSpadGrid::LabelFunction ZirSpadGrid::mortonLabels(int rows)
{
    return [rows](int row, int column) {
        // Flips the row so the bottom row has y = 0. For 8 rows, row 0 column 0 gives y = 7, whose
        // bits go to positions 1, 3 and 5: 2 + 8 + 32 = 42. Only the low 8 bits of each coordinate
        // are interleaved.
        const int y = rows - 1 - row;
        int label = 0;
        for (int k = 0; k < 8; ++k) {
            label |= ((column >> k) & 1) << (2 * k);
            label |= ((y >> k) & 1) << (2 * k + 1);
        }
        return label;
    };
}

ZirSpadGrid::LabelFunction ZirSpadGrid::rowMajorLabels(int columns)
{
    return [columns](int row, int column) { return columns * row + column; };
}

ZirSpadGrid::BitFunction ZirSpadGrid::rowBits()
{
    return [](int row, int column) { return Bit{row, column}; };
}

ZirSpadGrid::BitFunction ZirSpadGrid::labelBits(LabelFunction labels)
{
    return [labels](int row, int column) {
        const int label = labels(row, column);
        // Label 42 gives word 2, bit 10.
        return Bit{label / kBitsPerWord, label % kBitsPerWord};
    };
}

ZirSpadGrid::ZirSpadGrid(int rows, int columns, LabelFunction labels, BitFunction bits, QWidget *parent)
    : QWidget(parent), m_rows(rows), m_columns(columns), m_labels(std::move(labels))
{
    auto *grid = new QVBoxLayout(this);
    for (int r = 0; r < m_rows; ++r) {
        auto *line = new QHBoxLayout;
        for (int c = 0; c < m_columns; ++c) {
            const Bit bit = bits(r, c);
            // Mask words grow to the highest word any cell uses. m_fullMasks collects the bits of
            // the mapped cells, and the assertion stops two cells from sharing one bit.
            Q_ASSERT(bit.word >= 0 && bit.bit >= 0 && bit.bit < kBitsPerWord);
            m_bits.append(bit);
            if (bit.word >= m_fullMasks.size())
                m_fullMasks.resize(bit.word + 1);
            Q_ASSERT(!(m_fullMasks[bit.word] & (1u << bit.bit)));
            m_fullMasks[bit.word] = quint16(m_fullMasks[bit.word] | (1u << bit.bit));

            auto *button = new QPushButton(QString::number(m_labels(r, c)), this);
            button->setObjectName(QStringLiteral("spadButton_%1_%2").arg(r).arg(c));
            button->setCheckable(true);
            button->setFixedSize(kButtonWidth, kButtonHeight);
            // Captures r and c by value, so each button reports its own cell. Programmatic
            // setChecked does not emit clicked.
            connect(button, &QPushButton::clicked, this, [this, r, c](bool on) { onCellClicked(r, c, on); });
            m_buttons.append(button);
            line->addWidget(button);
        }
        grid->addLayout(line);
    }
    // One zero word per mapped word, matching the buttons, which all start unchecked.
    m_masks.fill(0, m_fullMasks.size());
    // The band is created after the buttons and raised, so it is drawn over them. resizeEvent
    // keeps its geometry equal to the grid's.
    m_band = new Band(this);
    m_band->setGeometry(rect());
    m_band->raise();
}

void ZirSpadGrid::placeInto(QWidget *container)
{
    QLayout *layout = container->layout();
    if (!layout) {
        layout = new QVBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(this);
}

QPushButton *ZirSpadGrid::button(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return nullptr;
    // Row-major index: in a 16-column grid, row 2 column 3 is entry 35.
    return m_buttons.at(row * m_columns + column);
}

int ZirSpadGrid::label(int row, int column) const
{
    return m_labels(row, column);
}

ZirSpadGrid::Bit ZirSpadGrid::bitOf(int row, int column) const
{
    // Expects row and column within the grid; there is no range check here, unlike button().
    return m_bits.at(row * m_columns + column);
}

void ZirSpadGrid::setMasks(const QVector<quint16> &words)
{
    for (int w = 0; w < m_masks.size(); ++w)
        m_masks[w] = w < words.size() ? words.at(w) : 0;
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons.at(i)->setChecked(m_masks.at(m_bits.at(i).word) & (1u << m_bits.at(i).bit));
    refreshSelectAll();
}

bool ZirSpadGrid::isAllSelected() const
{
    for (int w = 0; w < m_masks.size(); ++w) {
        // Only mapped bits are compared, so unmapped bits set by setMasks do not affect the
        // result. With no words it returns true.
        if ((m_masks.at(w) & m_fullMasks.at(w)) != m_fullMasks.at(w))
            return false;
    }
    return true;
}

void ZirSpadGrid::setAllChecked(bool on)
{
    for (int i = 0; i < m_buttons.size(); ++i) {
        QPushButton *button = m_buttons.at(i);
        if (button->isChecked() == on)
            continue;
        button->setChecked(on);
        // Row and column are recovered from the row-major index. The button is set first because
        // setChecked does not run the click path itself.
        onCellClicked(i / m_columns, i % m_columns, on);
    }
}

void ZirSpadGrid::bindSelectAllBox(QCheckBox *box)
{
    m_selectAllBox = box;
    refreshSelectAll();
}

void ZirSpadGrid::onCellClicked(int row, int column, bool on)
{
    const Bit bit = bitOf(row, column);
    if (on)
        m_masks[bit.word] = quint16(m_masks[bit.word] | (1u << bit.bit));
    else
        m_masks[bit.word] = quint16(m_masks[bit.word] & ~(1u << bit.bit));
    refreshSelectAll();
    emit cellToggled(row, column, on);
    emit masksChanged();
}

void ZirSpadGrid::refreshSelectAll()
{
    if (m_selectAllBox)
        m_selectAllBox->setChecked(isAllSelected());
}

void ZirSpadGrid::addDragPoint(const QPoint &point)
{
    // Keeps the first point, which is the drag start, and replaces the second with the newest
    // point.
    if (m_dragPoints.size() >= 2)
        m_dragPoints.removeLast();
    m_dragPoints.append(point);
}

QRect ZirSpadGrid::bandRect() const
{
    if (m_dragPoints.size() < 2)
        return QRect();
    const QPoint a = m_dragPoints.at(0);
    const QPoint b = m_dragPoints.at(1);
    // Built from normalised corners; QRect(topLeft, bottomRight) includes both points, so points
    // 10 and 20 on x span 11 pixels.
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

void ZirSpadGrid::mousePressEvent(QMouseEvent *event)
{
    m_dragPoints.clear();
    // A press that Qt delivers to the grid, rather than to a button, starts a new drag.
    if (rect().contains(event->pos()))
        addDragPoint(event->pos());
    event->accept();
}

void ZirSpadGrid::mouseMoveEvent(QMouseEvent *event)
{
    // Moves with no button held are ignored. Points outside the grid leave the band at the last
    // inside point.
    if (event->buttons() != Qt::NoButton && rect().contains(event->pos())) {
        addDragPoint(event->pos());
        m_band->update();
    }
    event->accept();
}

void ZirSpadGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (rect().contains(event->pos())) {
        addDragPoint(event->pos());
        // A press followed by a release without any move still gives two points, the press point
        // and the release point.
        if (m_dragPoints.size() == 2) {
            const QRect band = bandRect();
            for (int i = 0; i < m_buttons.size(); ++i) {
                QPushButton *button = m_buttons.at(i);
                // Maps the button's centre pixel into grid coordinates; a 40 x 30 button uses (19,
                // 14).
                const QPoint centre =
                    button->mapTo(this, QPoint((button->width() - 1) / 2, (button->height() - 1) / 2));
                // Only turns cells on. Already-checked cells get no call, so they emit no signal.
                if (band.contains(centre) && !button->isChecked()) {
                    button->setChecked(true);
                    onCellClicked(i / m_columns, i % m_columns, true);
                }
            }
        }
    }
    // Clears the drag and repaints in every case, so the band also disappears after a release
    // outside the grid.
    m_dragPoints.clear();
    m_band->update();
    event->accept();
}

void ZirSpadGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps the overlay covering the whole grid and stacked above the buttons.
    m_band->setGeometry(rect());
    m_band->raise();
}
