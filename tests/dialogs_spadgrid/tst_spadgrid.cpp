// The SPAD selection grid: labels, the cell-to-bit mapping, masks in and out (unmapped bits kept),
// select-all, and the rubber band driven through the window as a user's mouse would.
#define QTEST_QPA_MOUSE_HANDLING
#include "dialogs/ZirSpadGrid.h"

#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

enum class Kind { Kxs1307, Kxs1332, SpadUnit };

// Builds a grid in one of three layouts. Kxs1307 is 8 x 16 and Kxs1332 is 10 x 10, and both use
// rowBits(), so cell (r, c) drives bit c of word r. SpadUnit has the same 8 x 16 Morton labels,
// but its bits come from labelBits(). In that mapping, label n lands in word n / 16, bit n % 16.
// For example, unit 42 is word 2, bit 10.
std::unique_ptr<ZirSpadGrid> makeGrid(Kind kind)
{
    switch (kind) {
    case Kind::Kxs1307:
        return std::make_unique<ZirSpadGrid>(8, 16, ZirSpadGrid::mortonLabels(8), ZirSpadGrid::rowBits());
    case Kind::Kxs1332:
        return std::make_unique<ZirSpadGrid>(10, 10, ZirSpadGrid::rowMajorLabels(10), ZirSpadGrid::rowBits());
    // SpadUnit leaves the switch and is built by the return below it. Every enumerator is handled,
    // so the switch needs no default.
    case Kind::SpadUnit:
        break;
    }
    return std::make_unique<ZirSpadGrid>(8, 16, ZirSpadGrid::mortonLabels(8),
                                         ZirSpadGrid::labelBits(ZirSpadGrid::mortonLabels(8)));
}

// Returns the button texts of one row, left to right. It is used to compare a whole row of labels
// as one joined string.
QStringList rowTexts(const ZirSpadGrid &grid, int row)
{
    QStringList texts;
    for (int c = 0; c < grid.columns(); ++c)
        texts << grid.button(row, c)->text();
    return texts;
}

// Counts the checked buttons by reading each button's checked state rather than the masks. Tests
// can then check that the buttons and the masks agree.
int checkedCount(const ZirSpadGrid &grid)
{
    int n = 0;
    for (int r = 0; r < grid.rows(); ++r)
        for (int c = 0; c < grid.columns(); ++c)
            n += grid.button(r, c)->isChecked() ? 1 : 0;
    return n;
}

// A shown window holding the grid in a container, as a dialog's form holds it in widget_btns, next to
// a select-all box.
struct Host
{
    // The layout puts the container above the select-all box. Because of this, a release at a
    // point below the grid's bottom edge falls outside the grid. The band tests rely on that.
    explicit Host(Kind kind)
    {
        auto *layout = new QVBoxLayout(&window);
        auto *container = new QWidget(&window);
        layout->addWidget(container);
        selectAll = new QCheckBox(QStringLiteral("全选"), &window);
        layout->addWidget(selectAll);
        // release() hands the unique_ptr's object over to a raw pointer. Host has no destructor of
        // its own that deletes it.
        grid = makeGrid(kind).release();
        grid->placeInto(container);
        // Binding the box lets the grid keep the box's checked state in step with whether every
        // cell is on.
        grid->bindSelectAllBox(selectAll);
        // The window is shown at once. The mouse-driven tests still have to wait for it to be
        // exposed before sending events.
        window.show();
    }
    QWidget window;
    ZirSpadGrid *grid = nullptr;
    QCheckBox *selectAll = nullptr;
};

} // namespace

// Registers Kind with the meta-type system so it can be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(Kind)

class TstSpadGrid : public QObject
{
    Q_OBJECT

private slots:
    void labels();
    void mortonLabelsArePermutation();
    void buttons();
    void clickSetsMappedBit_data();
    void clickSetsMappedBit();
    void masksInAndOut();
    void unmappedBitsSurvive();
    void selectAll_data();
    void selectAll();
    void andMode();
    void bandSelectsAll_data();
    void bandSelectsAll();
    void bandSelectsCentresInside();
    void bandReleasedOutsideSelectsNothing();
    void bandNeverUnchecks();
    void bandDrawnInBlue();
};

void TstSpadGrid::labels()
{
    const auto g1307 = makeGrid(Kind::Kxs1307);
    // The top row of the Morton layout holds the high labels, and the bottom row starts at 0. So
    // the labels count upward from the bottom-left corner.
    QCOMPARE(rowTexts(*g1307, 0).join(' '), QString("42 43 46 47 58 59 62 63 106 107 110 111 122 123 126 127"));
    QCOMPARE(rowTexts(*g1307, 7).join(' '), QString("0 1 4 5 16 17 20 21 64 65 68 69 80 81 84 85"));
    const auto g1332 = makeGrid(Kind::Kxs1332);
    QCOMPARE(rowTexts(*g1332, 0).join(' '), QString("0 1 2 3 4 5 6 7 8 9"));
    QCOMPARE(g1332->button(9, 9)->text(), QString("99"));
    // Row-major with 10 columns: label(3, 7) is 3 * 10 + 7 = 37.
    QCOMPARE(g1332->label(3, 7), 37);
}

void TstSpadGrid::mortonLabelsArePermutation()
{
    const auto grid = makeGrid(Kind::SpadUnit);
    QVector<int> seen(128, 0);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 16; ++c) {
            const int n = grid->label(r, c);
            // The range check, together with exactly 128 counts of one over 128 cells, proves the
            // labels cover 0..127 with no gaps and no duplicates.
            QVERIFY(n >= 0 && n < 128);
            ++seen[n];
        }
    QCOMPARE(seen.count(1), 128);
}

void TstSpadGrid::buttons()
{
    const auto grid = makeGrid(Kind::Kxs1307);
    QCOMPARE(grid->wordCount(), 8);
    // Indices outside the grid give a null button instead of failing.
    QCOMPARE(grid->button(8, 0), nullptr);
    QCOMPARE(grid->button(0, 16), nullptr);
    for (QPushButton *b : {grid->button(0, 0), grid->button(7, 15)}) {
        QVERIFY(b->isCheckable());
        QVERIFY(!b->isChecked());
        QCOMPARE(b->minimumSize(), QSize(40, 30));
        QCOMPARE(b->maximumSize(), QSize(40, 30));
    }
    // The 10-column grid's full word has only bits 0..9 set (0x3FF). The 16-column grids use all
    // 16 bits.
    QCOMPARE(makeGrid(Kind::Kxs1332)->fullMask(9), quint16(0x3FF));
    QCOMPARE(makeGrid(Kind::SpadUnit)->fullMask(7), quint16(0xFFFF));
}

void TstSpadGrid::clickSetsMappedBit_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("bit");
    QTest::newRow("1307 top left") << Kind::Kxs1307 << 0 << 0 << 0 << 0;
    QTest::newRow("1307 row 4 col 6") << Kind::Kxs1307 << 4 << 6 << 4 << 6;
    QTest::newRow("1307 bottom right") << Kind::Kxs1307 << 7 << 15 << 7 << 15;
    QTest::newRow("1332 bottom right") << Kind::Kxs1332 << 9 << 9 << 9 << 9;
    // Unit 42 is 2 * 16 + 10, hence word 2, bit 10. The other unit rows follow the same
    // arithmetic: 85 is 5 * 16 + 5 and 127 is 7 * 16 + 15.
    QTest::newRow("unit 42 (top left)") << Kind::SpadUnit << 0 << 0 << 2 << 10;
    QTest::newRow("unit 85 (bottom right)") << Kind::SpadUnit << 7 << 15 << 5 << 5;
    QTest::newRow("unit 0 (bottom left)") << Kind::SpadUnit << 7 << 0 << 0 << 0;
    QTest::newRow("unit 127 (top right)") << Kind::SpadUnit << 0 << 15 << 7 << 15;
}

void TstSpadGrid::clickSetsMappedBit()
{
    QFETCH(Kind, kind);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, word);
    QFETCH(int, bit);
    const auto grid = makeGrid(kind);
    QSignalSpy toggled(grid.get(), &ZirSpadGrid::cellToggled);
    QSignalSpy changed(grid.get(), &ZirSpadGrid::masksChanged);

    // A user-style click must produce exactly one cellToggled with (row, column, checked) and one
    // masksChanged. A second click must clear the same bit again.
    grid->button(row, column)->click();
    QVector<quint16> expected(grid->wordCount(), 0);
    expected[word] = quint16(1u << bit);
    QCOMPARE(grid->masks(), expected);
    QCOMPARE(toggled.count(), 1);
    QCOMPARE(toggled.at(0), QVariantList({row, column, true}));
    QCOMPARE(changed.count(), 1);

    grid->button(row, column)->click();
    QCOMPARE(grid->masks(), QVector<quint16>(grid->wordCount(), 0));
    QCOMPARE(toggled.at(1), QVariantList({row, column, false}));
}

void TstSpadGrid::masksInAndOut()
{
    const auto grid = makeGrid(Kind::SpadUnit);
    QSignalSpy changed(grid.get(), &ZirSpadGrid::masksChanged);
    grid->setMasks({0, 0, 0x0400, 0, 0, 0x0020, 0, 0});
    // Loading masks from code emits no masksChanged. Only the cell-level signals reflect user or
    // select-all actions.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(checkedCount(*grid), 2);
    // Word 2 = 0x0400 is bit 10, which is unit 42 at the top left. Word 5 = 0x0020 is bit 5, which
    // is unit 85 at the bottom right.
    QVERIFY(grid->button(0, 0)->isChecked());  // unit 42
    QVERIFY(grid->button(7, 15)->isChecked()); // unit 85

    // Short input: the missing words are zero; setting again replaces, never merges.
    grid->setMasks({0x0001});
    QCOMPARE(grid->masks(), QVector<quint16>({1, 0, 0, 0, 0, 0, 0, 0}));
    QCOMPARE(checkedCount(*grid), 1);
    QVERIFY(grid->button(7, 0)->isChecked()); // unit 0
}

void TstSpadGrid::unmappedBitsSurvive()
{
    const auto grid = makeGrid(Kind::Kxs1332);
    QVector<quint16> words(10, 0);
    words[0] = 0xFC00; // bits 10..15: no button
    // 0xA401 is bits 15, 13, 10 and 0. The 10-column grid has buttons for bits 0..9 only, so only
    // (3, 0) is shown as checked.
    words[3] = 0xA401; // only bit 0 has a button
    grid->setMasks(words);
    QCOMPARE(checkedCount(*grid), 1);
    QVERIFY(grid->button(3, 0)->isChecked());
    // Unchecking (3, 0) clears bit 0, giving 0xA400. Checking (0, 9) adds 0x0200 to 0xFC00, giving
    // 0xFE00. The unmapped high bits ride along untouched.
    grid->button(3, 0)->click();
    grid->button(0, 9)->click();
    words[0] = 0xFE00;
    words[3] = 0xA400;
    QCOMPARE(grid->masks(), words);
    // Clearing everything removes only the mapped bit 9 from word 0. The unmapped 0xFC00 and word
    // 3's 0xA400 stay as they are.
    grid->setAllChecked(false);
    words[0] = 0xFC00;
    QCOMPARE(grid->masks(), words);
}

void TstSpadGrid::selectAll_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<quint16>("full");
    QTest::newRow("8 x 16") << Kind::Kxs1307 << quint16(0xFFFF);
    QTest::newRow("10 x 10") << Kind::Kxs1332 << quint16(0x3FF);
    QTest::newRow("units") << Kind::SpadUnit << quint16(0xFFFF);
}

void TstSpadGrid::selectAll()
{
    QFETCH(Kind, kind);
    QFETCH(quint16, full);
    Host host(kind);
    ZirSpadGrid *grid = host.grid;
    QSignalSpy clicked(host.selectAll, &QCheckBox::clicked);
    QSignalSpy toggled(grid, &ZirSpadGrid::cellToggled);

    grid->button(1, 1)->click();
    // One cell on out of all of them leaves the box unchecked.
    QVERIFY(!host.selectAll->isChecked());
    grid->setAllChecked(true);
    const int cells = grid->rows() * grid->columns();
    // For 8 x 16 the count is 1 from the earlier click plus 127 from setAllChecked, 128 in total.
    QCOMPARE(toggled.count(), cells); // every off cell through the click path, the one already on skipped
    QCOMPARE(grid->masks(), QVector<quint16>(grid->wordCount(), full));
    QVERIFY(grid->isAllSelected());
    QVERIFY(host.selectAll->isChecked());
    QCOMPARE(checkedCount(*grid), cells);

    grid->button(2, 3)->click();
    QVERIFY(!host.selectAll->isChecked());
    QVERIFY(!grid->isAllSelected());
    grid->button(2, 3)->click(); // the last missing cell brings the box back
    QVERIFY(host.selectAll->isChecked());

    grid->setAllChecked(false);
    QCOMPARE(grid->masks(), QVector<quint16>(grid->wordCount(), 0));
    QCOMPARE(checkedCount(*grid), 0);
    QVERIFY(!host.selectAll->isChecked());

    // Full masks set from code check the box through the grid's own state sync. The spy shows no
    // clicked signal, so the box was never driven as a user click.
    grid->setMasks(QVector<quint16>(grid->wordCount(), full));
    QVERIFY(host.selectAll->isChecked());
    QCOMPARE(clicked.count(), 0); // set by program only
}

void TstSpadGrid::andMode()
{
    // Only spad_mode 0 means AND mode. Any other value, such as 7, reads as not AND. Writing back
    // yields 0 or 1.
    QCOMPARE(ZirSpadGrid::andModeFromSpadMode(0), true);
    QCOMPARE(ZirSpadGrid::andModeFromSpadMode(1), false);
    QCOMPARE(ZirSpadGrid::andModeFromSpadMode(7), false);
    QCOMPARE(ZirSpadGrid::spadModeFromAndMode(true), quint8(0));
    QCOMPARE(ZirSpadGrid::spadModeFromAndMode(false), quint8(1));
}

void TstSpadGrid::bandSelectsAll_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("8 x 16") << Kind::Kxs1307;
    QTest::newRow("10 x 10") << Kind::Kxs1332;
    QTest::newRow("units") << Kind::SpadUnit;
}

void TstSpadGrid::bandSelectsAll()
{
    QFETCH(Kind, kind);
    Host host(kind);
    ZirSpadGrid *grid = host.grid;
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    const QPoint from(1, 1);
    const QPoint to(grid->width() - 2, grid->height() - 2);
    // The press point lies in the grid's margin, not on a button. The press therefore starts a
    // band instead of pressing a button.
    QVERIFY(!grid->button(0, 0)->geometry().contains(from));
    QTest::mousePress(grid, Qt::LeftButton, {}, from);
    // The intermediate move makes the band grow over several events, not in a single jump to the
    // end point.
    QTest::mouseMove(grid, (from + to) / 2);
    QTest::mouseMove(grid, to);
    QTest::mouseRelease(grid, Qt::LeftButton, {}, to);
    QCOMPARE(checkedCount(*grid), grid->rows() * grid->columns());
    QVERIFY(grid->isAllSelected());
    QVERIFY(host.selectAll->isChecked());
    // After release no drag points remain, so no band stays drawn.
    QVERIFY(grid->dragPoints().isEmpty());
}

void TstSpadGrid::bandSelectsCentresInside()
{
    Host host(Kind::Kxs1307);
    ZirSpadGrid *grid = host.grid;
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    // From just left of (1, 2)'s centre's gap to the centre of (2, 4): rows 1-2, columns 2-4.
    const QRect b12 = grid->button(1, 2)->geometry();
    const QRect b24 = grid->button(2, 4)->geometry();
    const QPoint from(b12.left() - 1, b12.top() - 1);
    // With 40 x 30 buttons, (width - 1) / 2 is 19 and (height - 1) / 2 is 14. These are the same
    // offsets QRect::center gives, so the band ends exactly on (2, 4)'s centre and that cell still
    // counts.
    const QPoint to(b24.left() + (b24.width() - 1) / 2, b24.top() + (b24.height() - 1) / 2);
    QTest::mousePress(grid, Qt::LeftButton, {}, from);
    QTest::mouseMove(grid, to);
    QTest::mouseRelease(grid, Qt::LeftButton, {}, to);
    QVector<quint16> expected(8, 0);
    expected[1] = expected[2] = 0x1C; // columns 2, 3, 4
    QCOMPARE(grid->masks(), expected);
    QCOMPARE(checkedCount(*grid), 6);
}

void TstSpadGrid::bandReleasedOutsideSelectsNothing()
{
    Host host(Kind::Kxs1307);
    ZirSpadGrid *grid = host.grid;
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    const QPoint from(1, 1);
    QTest::mousePress(grid, Qt::LeftButton, {}, from);
    QTest::mouseMove(grid, QPoint(grid->width() - 2, grid->height() - 2));
    // While the button is held the grid keeps two drag points: where the press began and where the
    // mouse is now.
    QCOMPARE(grid->dragPoints().size(), 2);
    // Released below the grid (on the select-all box's row): nothing selected, the band is gone.
    QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(grid->width() / 2, grid->height() + 5));
    QCOMPARE(checkedCount(*grid), 0);
    QCOMPARE(grid->masks(), QVector<quint16>(8, 0));
    QVERIFY(grid->dragPoints().isEmpty());
}

void TstSpadGrid::bandNeverUnchecks()
{
    Host host(Kind::SpadUnit);
    ZirSpadGrid *grid = host.grid;
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    // 0xFFFF plus 0x0001 turn on 16 + 1 = 17 units before the band is drawn.
    grid->setMasks({0xFFFF, 0x0001, 0, 0, 0, 0, 0, 0});
    QSignalSpy toggled(grid, &ZirSpadGrid::cellToggled);
    const QPoint to(grid->width() - 2, grid->height() - 2);
    QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(1, 1));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, to);
    // The band over the whole grid toggles only the 111 cells that were off. It leaves the 17 that
    // were on checked rather than flipping them.
    QCOMPARE(toggled.count(), 128 - 17); // only the cells that were off
    QCOMPARE(grid->masks(), QVector<quint16>(8, 0xFFFF));
}

void TstSpadGrid::bandDrawnInBlue()
{
    Host host(Kind::Kxs1307);
    ZirSpadGrid *grid = host.grid;
    QVERIFY(QTest::qWaitForWindowExposed(&host.window));
    const QPoint from(2, 2);
    const QPoint to(grid->width() - 3, grid->height() - 3);
    const QColor blue(Qt::blue);
    // The pixel on the future top edge is checked before the press, so that a later blue reading
    // comes from the band and not from the background.
    QVERIFY(grid->grab().toImage().pixelColor(grid->width() / 2, from.y()) != blue);

    QTest::mousePress(grid, Qt::LeftButton, {}, from);
    QTest::mouseMove(grid, to);
    QImage image = grid->grab().toImage();
    // All four edges, drawn over the buttons too; the inside is not filled.
    QCOMPARE(image.pixelColor(grid->width() / 2, from.y()), blue);
    QCOMPARE(image.pixelColor(grid->width() / 2, to.y()), blue);
    QCOMPARE(image.pixelColor(from.x(), grid->height() / 2), blue);
    QCOMPARE(image.pixelColor(to.x(), grid->height() / 2), blue);
    const QRect b = grid->button(3, 7)->geometry();
    // A button centre well inside the band stays its own colour, which shows the band is an
    // outline only.
    QVERIFY(image.pixelColor(b.center()) != blue);

    // Releasing outside the grid ends the band. The next grab then shows the top edge no longer
    // blue.
    QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(grid->width() / 2, grid->height() + 5));
    image = grid->grab().toImage();
    QVERIFY(image.pixelColor(grid->width() / 2, from.y()) != blue);
}

QTEST_MAIN(TstSpadGrid)
#include "tst_spadgrid.moc"
