#pragma once

// SPAD selection grid: rows x columns checkable buttons that edit a set of 16-bit mask words, with
// rubber-band selection drawn in blue.
//
// Each cell has a label (the number on its button) and a bit (which mask word, which bit of it). Both are
// functions of (row, column), row 0 at the top, column 0 at the left:
//
//   KXS1307M / KXS1312M: 8 x 16, labels mortonLabels(8), bits rowBits()     (word = row, bit = column)
//   KXS1332M:           10 x 10, labels rowMajorLabels(10), bits rowBits()
//   SPAD-unit mask:      8 x 16, labels mortonLabels(8), bits labelBits(mortonLabels(8))
//                                                        (word = label / 16, bit = label % 16)
//
// Typical use in a dialog whose form has `widget_btns`, `selectAllCheckBox` and `modeCheckBox`:
//
//   m_grid = new ZirSpadGrid(8, 16, ZirSpadGrid::mortonLabels(8), ZirSpadGrid::rowBits());
//   m_grid->placeInto(m_ui->widget_btns);
//   m_grid->bindSelectAllBox(m_ui->selectAllCheckBox);    // kept checked exactly when every cell is on
//   m_grid->setMasks(words);                              // from the loaded record
//   m_ui->modeCheckBox->setChecked(ZirSpadGrid::andModeFromSpadMode(record.spad_mode));
//   ... slot on_selectAllCheckBox_clicked(bool on): m_grid->setAllChecked(on);
//   ... slot on_modeCheckBox_clicked(bool on):      record.spad_mode = ZirSpadGrid::spadModeFromAndMode(on);
//   ... on OK:                                      words = m_grid->masks();
//
// Bits of a word that no cell maps to are kept exactly as set by setMasks(), so a record's unused bits
// survive a round trip.
//
// Rubber band: a press on the grid's own surface (its margins and the gaps between buttons) starts a
// drag; the blue outline follows the pointer while it stays inside the grid. A release inside the grid
// turns on every cell whose button centre lies in the rectangle (already checked cells stay checked,
// nothing is turned off); a release outside the grid selects nothing. Presses on a button toggle that
// button as usual.

#include <QList>
#include <QPoint>
#include <QRect>
#include <QVector>
#include <QWidget>

#include <functional>

class QCheckBox;
class QPushButton;

class ZirSpadGrid : public QWidget
{
    Q_OBJECT
public:
    // Where a cell's state lives: bit `bit` (0..15) of mask word `word` (0 and up).
    struct Bit
    {
        int word = 0;
        int bit = 0;
    };
    using LabelFunction = std::function<int(int row, int column)>;
    using BitFunction = std::function<Bit(int row, int column)>;

    // Z-order label over a grid of `rows` rows: the bits of the column go to the even positions, the
    // bits of (rows - 1 - row) to the odd ones. For 8 x 16 the top row reads 42 43 46 47 58 ... 127
    // and the bottom row 0 1 4 5 16 ... 85.
    static LabelFunction mortonLabels(int rows);
    // Label = columns * row + column (0 at the top left).
    static LabelFunction rowMajorLabels(int columns);
    // Word = row, bit = column.
    static BitFunction rowBits();
    // Word = label / 16, bit = label % 16.
    static BitFunction labelBits(LabelFunction labels);

    // "AndMode" check box <-> the records' spad_mode byte: checked means mode 0.
    static bool andModeFromSpadMode(quint8 spadMode) { return spadMode == 0; }
    static quint8 spadModeFromAndMode(bool checked) { return checked ? 0 : 1; }

    // Builds the buttons (fixed 40 x 30, checkable, all off). Every cell must map to a distinct bit.
    ZirSpadGrid(int rows, int columns, LabelFunction labels, BitFunction bits, QWidget *parent = nullptr);

    // Puts the grid into `container` as its only content (a margin-less layout is created when the
    // container has none).
    void placeInto(QWidget *container);

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    QPushButton *button(int row, int column) const;
    int label(int row, int column) const;
    Bit bitOf(int row, int column) const;

    // Number of mask words (highest mapped word + 1) and, per word, the bits that cells map to.
    int wordCount() const { return m_masks.size(); }
    quint16 fullMask(int word) const { return m_fullMasks.value(word); }

    // Sets every word (missing words count as 0, extra ones are ignored) and the buttons to match.
    // Emits nothing but refreshes the bound select-all box.
    void setMasks(const QVector<quint16> &words);
    QVector<quint16> masks() const { return m_masks; }

    // True when every cell is on.
    bool isAllSelected() const;

    // Turns every cell whose state differs to `on`, each through the same path as a click.
    void setAllChecked(bool on);

    // `box` is then checked exactly when every cell is on (set by program: it emits no clicked()).
    void bindSelectAllBox(QCheckBox *box);

    // The drag's stored points (at most two: start and latest), for the band outline.
    QList<QPoint> dragPoints() const { return m_dragPoints; }

signals:
    // A cell changed through a click, select-all or the rubber band.
    void cellToggled(int row, int column, bool on);
    void masksChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Band;

    void onCellClicked(int row, int column, bool on);
    void addDragPoint(const QPoint &point);
    QRect bandRect() const;
    void refreshSelectAll();

    int m_rows;
    int m_columns;
    LabelFunction m_labels;
    QVector<Bit> m_bits;                  // row-major
    QVector<QPushButton *> m_buttons;     // row-major
    QVector<quint16> m_masks;
    QVector<quint16> m_fullMasks;
    QList<QPoint> m_dragPoints;
    QCheckBox *m_selectAllBox = nullptr;
    Band *m_band = nullptr;
};
