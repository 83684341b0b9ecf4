// The business-layer settings of the KXM4417-family modules that the KXS1332M settings dialog uses: each
// setter says whether it took the value and stores only what it took; the KXM4417-587 board information
// tells a failed query from its values; the persist marker setting.
#include "app/ZirConfig.h"
#include "bll/ZirBll.h"
#include "device/Zir4417Data.h"
#include "device/ZirCommunicationThread.h"
#include "tests/support/ZirSimModule.h"

#include <QtTest>

namespace {

// Every reply this test scripts is registered at this module address, and the business layer
// reaches the simulator through it once KXS1332M is the current device.
constexpr quint8 Address = 4;
// Command whose reply get587BoardInfo reads; the boardInfo587 rows either script it or clear it to
// test a query that gets no answer.
constexpr quint8 CmdBoardInfo = 0x06;

// Snapshot of the histogram settings in two places at once: the values stored for the chart and
// the values applied to Zir587HistData, so a check can tell a setter that wrote only one side or
// only some fields from one that wrote all.
struct HistState
{
    // The stored* fields come from the get587HistChart* functions and the rest from
    // Zir587HistData, in the order histState fills them.
    int storedMode, storedZone, storedSum, mode, zone, sum;
    // Member-wise equality, which QCOMPARE needs for this type; all six fields take part, so a
    // single field left behind fails the comparison.
    bool operator==(const HistState &o) const
    {
        return storedMode == o.storedMode && storedZone == o.storedZone && storedSum == o.storedSum
               && mode == o.mode && zone == o.zone && sum == o.sum;
    }
};

// Reads all six values at the moment of the call; the tests compare a snapshot taken before a
// setter with one taken after it.
HistState histState()
{
    return {get587HistChartSpadMode(), get587HistChartZone(), get587HistChartSumCount(),
            Zir587HistData::getSpadMode(), Zir587HistData::getZone(), Zir587HistData::getSumCount()};
}

// Packs the applied heat configuration and the three stored heat chart values into one byte array,
// so one comparison shows that a refused setter changed none of them.
QByteArray heatState()
{
    const Kxm4417HeatDataCfg cfg = Zir4417HeatData::getCfg();
    // Raw struct bytes, a '|' and the three chart values in decimal with commas; with mode 5, mask
    // 0x8800 and main value 0x8000 the tail reads "|5,34816,32768".
    return QByteArray(reinterpret_cast<const char *>(&cfg), sizeof(cfg)) + "|"
           + QByteArray::number(get4417HeatChartSpadMode()) + "," + QByteArray::number(get4417HeatChartMask()) + ","
           + QByteArray::number(get4417HeatChartMainValue());
}

// The line counterpart of heatState: raw Kxs1332LineDataCfg bytes, then the stored mode, mask and
// zone.
QByteArray lineState()
{
    const Kxs1332LineDataCfg cfg = ZirKxs1332LineData::getLineDataCfg();
    return QByteArray(reinterpret_cast<const char *>(&cfg), sizeof(cfg)) + "|"
           + QByteArray::number(get4417LineChartSpadMode()) + "," + QByteArray::number(get4417LineChartMask()) + ","
           + QByteArray::number(get4417LineChartZone());
}

} // namespace

// Qt Test runs the private slots in declaration order and feeds each test the rows of its *_data
// slot; initTestCase runs once, and every test uses the single connection and simulator it sets
// up.
class TstKxs1332Bll : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void zoneCount_data();
    void zoneCount();
    void lineConfiguration_data();
    void lineConfiguration();
    void heatConfiguration_data();
    void heatConfiguration();
    void histConfiguration_data();
    void histConfiguration();
    void histSettersAlone();
    void boardInfo587_data();
    void boardInfo587();
    void persistMarker_data();
    void persistMarker();

private:
    // Made the current folder in initTestCase, so the relative ./config.ini and anything the
    // marker setter stores land inside it.
    QTemporaryDir m_dir;
    // Simulated module serving the serial port that the business layer opens; it lives as long as
    // the test object.
    ZirSimModule m_sim;
};

// The order matters: working folder, config, simulator, communication thread, device choice,
// scripted replies, open, version query. The replies for commands 0x02 and 0x0A must be in place
// before queryVersion, after which the layer has to report a connection.
void TstKxs1332Bll::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir::setCurrent(m_dir.path()));
    loadConfig(QStringLiteral("./config.ini"));
    QVERIFY(m_sim.start());
    startCommunicationThread();
    ZirBll *bll = ZirBll::instance();
    // Passes whether the switch succeeds or the device is already KXS1332M, so a config that
    // starts on this product does not fail the set-up.
    QVERIFY(bll->setCurrentDevice(QStringLiteral("KXS1332M")) || bll->getCurrentDevice() == "KXS1332M");
    m_sim.setReply(Address, 0x02, QByteArray(1, '\0'));
    m_sim.setReply(Address, 0x0A, QByteArray("KXS1332M_V1.0"));
    // Opens the simulator's port at 3000000 baud; every later test depends on this connection.
    QVERIFY(bll->openSerial(m_sim.portName(), 3000000));
    bll->queryVersion();
    QVERIFY(bll->isConnected());
}

// Pairs of spad mode and zone count, placed at the ends of each band: modes 1 and 2 give 4, 3 and
// 5 give 16, 6 and 8 give 8, 9 and 10 give 64, 11 and 13 give 16. The modes outside 0 to 13 (-1,
// 14 and 255) give 1, the same as mode 0.
void TstKxs1332Bll::zoneCount_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("zones");
    const QVector<QPair<int, int>> rows = {{-1, 1}, {0, 1}, {1, 4},   {2, 4},   {3, 16},  {5, 16}, {6, 8},
                                           {8, 8},  {9, 64}, {10, 64}, {11, 16}, {13, 16}, {14, 1}, {255, 1}};
    for (const auto &r : rows)
        QTest::addRow("mode %d", r.first) << r.first << r.second;
}

// zoneCount is static, so these rows need no connection.
void TstKxs1332Bll::zoneCount()
{
    QFETCH(int, mode);
    QFETCH(int, zones);
    QCOMPARE(ZirBll::zoneCount(mode), zones);
}

// Zones count from 0, so the last valid zone is zoneCount(mode) - 1: mode 9 has 64 zones and
// accepts 63 but not 64, mode 0 accepts only 0, and mode 8 with 8 zones refuses 8.
void TstKxs1332Bll::lineConfiguration_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("zone");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("mode 9, last zone") << 9 << 63 << true;
    QTest::newRow("mode 9, zone 64") << 9 << 64 << false;
    QTest::newRow("mode 0, zone 0") << 0 << 0 << true;
    QTest::newRow("mode 0, zone 1") << 0 << 1 << false;
    QTest::newRow("mode 8, zone 8") << 8 << 8 << false;
}

void TstKxs1332Bll::lineConfiguration()
{
    QFETCH(int, mode);
    QFETCH(int, zone);
    QFETCH(bool, accepted);
    ZirBll *bll = ZirBll::instance();
    // A known starting configuration (mode 1, mask 0x0400, zone 2), so a refused row has a fixed
    // state to compare against.
    QVERIFY(bll->set4417LineDataCfg(1, 0x0400, 2));
    const QByteArray before = lineState();

    // Every row asks for mask 0x0800; only the mode and zone decide whether it is taken.
    QCOMPARE(bll->set4417LineDataCfg(quint8(mode), 0x0800, quint8(zone)), accepted);
    if (!accepted) {
        // A refusal has to leave both the applied configuration and the stored chart values byte
        // for byte as they were.
        QCOMPARE(lineState(), before);
        return;
    }
    const Kxs1332LineDataCfg cfg = ZirKxs1332LineData::getLineDataCfg();
    QCOMPARE(int(cfg.spadMode), mode);
    QCOMPARE(int(cfg.zone), zone);
    // The count field follows the mode, for example 64 for mode 9.
    QCOMPARE(int(cfg.count), ZirBll::zoneCount(mode));
    QCOMPARE(get4417LineChartSpadMode(), mode);
    QCOMPARE(get4417LineChartZone(), zone);
    QCOMPARE(get4417LineChartMask(), 0x0800);
}

// The accepted row's mask 0x8e00 has four bits set (15, 11, 10 and 9), and its main value 0x0800
// is one of them. Each refused row breaks one rule: a mode outside a byte or below zero, a mask or
// main value wider than 16 bits, an empty mask, or a main value whose bit (0x0100) is not in the
// mask.
void TstKxs1332Bll::heatConfiguration_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("mainValue");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("four types") << 9 << 0x8e00 << 0x0800 << true;
    QTest::newRow("mode wider than its byte") << 300 << 0x8e00 << 0x0800 << false;
    QTest::newRow("negative mode") << -1 << 0x8e00 << 0x0800 << false;
    QTest::newRow("mask wider than 16 bits") << 9 << 0x18e00 << 0x0800 << false;
    QTest::newRow("main value wider than 16 bits") << 9 << 0x8e00 << 0x10800 << false;
    QTest::newRow("no type") << 9 << 0 << 0 << false;
    QTest::newRow("main type not selected") << 9 << 0x8e00 << 0x0100 << false;
}

void TstKxs1332Bll::heatConfiguration()
{
    QFETCH(int, mode);
    QFETCH(int, mask);
    QFETCH(int, mainValue);
    QFETCH(bool, accepted);
    ZirBll *bll = ZirBll::instance();
    // Baseline mode 5, mask 0x8800 and main value 0x8000; the main bit lies inside the mask, so
    // the setter accepts it.
    QVERIFY(bll->set4417HeatDataCfg(5, 0x8800, 0x8000));
    const QByteArray before = heatState();

    // The setter takes ints, so values wider than the struct fields reach it and can be refused
    // instead of being cut short.
    QCOMPARE(bll->set4417HeatDataCfg(mode, mask, mainValue), accepted);
    if (!accepted) {
        QCOMPARE(heatState(), before);
        return;
    }
    // What is applied is what the configuration holds.
    const Kxm4417HeatDataCfg cfg = Zir4417HeatData::getCfg();
    QCOMPARE(int(cfg.m_spadMode), mode);
    QCOMPARE(int(cfg.m_mask), mask);
    QCOMPARE(int(cfg.m_mainValue), mainValue);
    QCOMPARE(get4417HeatChartSpadMode(), mode);
    QCOMPARE(get4417HeatChartMask(), mask);
    QCOMPARE(get4417HeatChartMainValue(), mainValue);
}

// A zone must be below zoneCount(mode), the sum count must lie in 1..Max587HistSumCount inclusive,
// and modes 14 and -1 are refused.
void TstKxs1332Bll::histConfiguration_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("zone");
    QTest::addColumn<int>("sum");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("mode 9 zone 5 sum 4") << 9 << 5 << 4 << true;
    QTest::newRow("mode 9 last zone") << 9 << 63 << 16 << true;
    QTest::newRow("mode 9 zone 64") << 9 << 64 << 4 << false;
    QTest::newRow("mode 0 zone 1") << 0 << 1 << 4 << false;
    QTest::newRow("negative zone") << 9 << -1 << 4 << false;
    QTest::newRow("sum count 0") << 9 << 5 << 0 << false;
    QTest::newRow("negative sum count") << 9 << 5 << -3 << false;
    QTest::newRow("largest sum count") << 9 << 5 << ZirBll::Max587HistSumCount << true;
    QTest::newRow("sum count above the largest") << 9 << 5 << ZirBll::Max587HistSumCount + 1 << false;
    QTest::newRow("mode 14") << 14 << 0 << 4 << false;
    QTest::newRow("negative mode") << -1 << 0 << 4 << false;
}

void TstKxs1332Bll::histConfiguration()
{
    QFETCH(int, mode);
    QFETCH(int, zone);
    QFETCH(int, sum);
    QFETCH(bool, accepted);
    ZirBll *bll = ZirBll::instance();
    // Baseline mode 3, zone 2, sum 8; mode 3 has 16 zones, so zone 2 is valid.
    QVERIFY(bll->set587HistCfg(3, 2, 8));
    const HistState before = histState();
    // Confirms the baseline reached both the stored and the applied side before the row's own
    // call.
    QCOMPARE(before, (HistState{3, 2, 8, 3, 2, 8}));

    QCOMPARE(bll->set587HistCfg(mode, zone, sum), accepted);
    // All or none: a refusal leaves every one of the three where it was, stored and applied.
    const HistState expected = accepted ? HistState{mode, zone, sum, mode, zone, sum} : before;
    QCOMPARE(histState(), expected);
    // The layer's getters return the stored values, so they must follow the same all-or-none
    // result.
    QCOMPARE(bll->get587HistSpadMode(), histState().storedMode);
    QCOMPARE(bll->get587HistZone(), histState().storedZone);
    QCOMPARE(bll->get587HistSumCount(), histState().storedSum);
}

// The single-field setters check each value against the fields already in force. Under mode 1
// (four zones) zone 4 is refused, but after the switch to mode 9 (64 zones) zone 40 is taken, so
// the mode has to change before a zone outside the old range.
void TstKxs1332Bll::histSettersAlone()
{
    ZirBll *bll = ZirBll::instance();
    QVERIFY(bll->set587HistCfg(1, 3, 8));
    // A zone is checked against the mode in force.
    QVERIFY(!bll->set587HistZone(4));
    QVERIFY(!bll->set587HistZone(-1));
    QVERIFY(!bll->set587HistSumCount(0));
    QVERIFY(!bll->set587HistSpadMode(14));
    // The four refusals left all six values at the baseline.
    QCOMPARE(histState(), (HistState{1, 3, 8, 1, 3, 8}));
    QVERIFY(bll->set587HistSpadMode(9));
    QVERIFY(bll->set587HistZone(40));
    QVERIFY(bll->set587HistSumCount(32));
    QCOMPARE(histState(), (HistState{9, 40, 32, 9, 40, 32}));
}

// The eight-byte reply holds K and then B, as the row names give them. Zero values still count as
// a successful read, so zero is not a failure marker; a four-byte reply or no reply gives false
// and zeros.
void TstKxs1332Bll::boardInfo587_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<float>("k");
    QTest::addColumn<float>("b");
    QTest::newRow("K 1, B 2") << QByteArray::fromHex("3f80000040000000") << true << 1.0f << 2.0f;
    QTest::newRow("K 0, B 0 as read") << QByteArray(8, '\0') << true << 0.0f << 0.0f;
    QTest::newRow("short reply") << QByteArray::fromHex("3f800000") << false << 0.0f << 0.0f;
    QTest::newRow("no reply") << QByteArray() << false << 0.0f << 0.0f;
}

void TstKxs1332Bll::boardInfo587()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, ok);
    QFETCH(float, k);
    QFETCH(float, b);
    // An empty row means the command gets no answer at all, not an empty answer.
    if (reply.isEmpty())
        m_sim.clearReply(Address, CmdBoardInfo);
    else
        m_sim.setReply(Address, CmdBoardInfo, reply);
    ZirBll *bll = ZirBll::instance();
    // Taken before the query, so a failed read can be shown to leave the stored calibration alone.
    const BoardInfo before = bll->boardInfo();
    // Starts at the opposite of the expected result, so the check proves get587BoardInfo writes
    // the flag in both cases.
    bool readOk = !ok;
    const BoardInfo587 kb = bll->get587BoardInfo(&readOk);
    QCOMPARE(readOk, ok);
    QCOMPARE(kb.k, k);
    QCOMPARE(kb.b, b);
    // Only a full reply replaces the line calibration.
    QCOMPARE(bll->boardInfo().k, ok ? k : before.k);
    QCOMPARE(bll->boardInfo().b, ok ? b : before.b);
}

// Accepted text is hexadecimal of at most 32 bits, with an optional 0x or 0X prefix and
// surrounding blanks ignored; all ones is a valid value. Refused: empty text, a bare prefix,
// non-hex digits, a sign, more than 32 bits and text after an inner blank.
void TstKxs1332Bll::persistMarker_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("set");
    QTest::addColumn<uint>("marker");
    QTest::newRow("0x prefix") << "0x5AA5C33C" << true << 0x5AA5C33Cu;
    QTest::newRow("bare digits") << "5aa5c33c" << true << 0x5AA5C33Cu;
    QTest::newRow("blanks, capital X") << " 0X1 " << true << 1u;
    QTest::newRow("erased") << "0xffffffff" << true << 0xFFFFFFFFu;
    QTest::newRow("not set") << "" << false << 0u;
    QTest::newRow("prefix only") << "0x" << false << 0u;
    QTest::newRow("not hexadecimal") << "zz" << false << 0u;
    QTest::newRow("sign") << "-1" << false << 0u;
    QTest::newRow("wider than 32 bits") << "0x100000000" << false << 0u;
    QTest::newRow("trailing text") << "0x12 34" << false << 0u;
}

void TstKxs1332Bll::persistMarker()
{
    QFETCH(QString, text);
    QFETCH(bool, set);
    QFETCH(uint, marker);
    // Each row overwrites the marker left by the previous row in the config loaded by
    // initTestCase.
    setGeneralPersistMarker(text);
    // Starts at 0, so for a refused text it must still read 0 afterwards.
    quint32 read = 0;
    QCOMPARE(getGeneralPersistMarker(&read), set);
    QCOMPARE(uint(read), marker);
}

QTEST_GUILESS_MAIN(TstKxs1332Bll)
#include "tst_kxs1332_bll.moc"
