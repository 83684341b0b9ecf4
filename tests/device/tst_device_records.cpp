/*
 * Exercises the Zir device layer under QtTest: each slot builds a command or a parsed data record,
 * feeds it known bytes (often from the zirsim simulator helpers) and checks the frame, the decoded
 * values or the debug dump against fixed expectations. Several record classes keep process-wide
 * state (heat configuration and board block, the 587 histogram accumulator, the 1332 line
 * configuration), and init() restores it before every test function, so tests that change it do
 * not leak into later ones. Data-driven checks pair a _data slot that adds columns and rows with a
 * slot that QFETCHes them. Helpers in the anonymous namespace build byte arrays, capture qDebug
 * output and zero a packed record.
 */
#include "device/Zir4417Data.h"
#include "device/ZirCommands.h"
#include "device/ZirDeviceRecords.h"
#include "device/ZirPayloadData.h"
#include "tests/support/ZirSimFrames.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

namespace {

using Factory = std::function<ZirAbsCommand *()>;

// QByteArray::fromHex skips characters that are not hex digits, which is why the golden frames can
// be written with spaces between bytes.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Writes each word low byte first, so le16s({0x2050}) gives the bytes 50 20; the heat tests build
// each record as a value word followed by a position word.
QByteArray le16s(std::initializer_list<quint16> words)
{
    QByteArray out;
    for (quint16 w : words) {
        out.append(char(w & 0xFF));
        out.append(char(w >> 8));
    }
    return out;
}

// Captures the debug messages written while it lives.
struct MessageCapture
{
    // A function-local static is used because the message handler is a plain function pointer that
    // can carry no state; all captures share this one list.
    static QStringList &lines()
    {
        static QStringList l;
        return l;
    }
    // Keeps every message whatever its type and context, so the dump tests see exactly what
    // debugPrint wrote.
    static void handler(QtMsgType, const QMessageLogContext &, const QString &msg) { lines().append(msg); }
    // Handler that was active before this capture; the destructor puts it back, so captures nest
    // correctly when destroyed in reverse order, as locals are in dumpFormats.
    QtMessageHandler previous;
    MessageCapture()
    {
        // Clearing here makes lines() hold only what was logged since this capture began;
        // dumpFormats relies on this when its second capture starts.
        lines().clear();
        previous = qInstallMessageHandler(handler);
    }
    ~MessageCapture() { qInstallMessageHandler(previous); }
};

// memset gives every byte a known zero, including fields the tests never set, before a test fills
// the few fields it checks.
kxs1307_par_config zeroed1307()
{
    kxs1307_par_config c;
    std::memset(&c, 0, sizeof(c));
    return c;
}

} // namespace

// Lets QTest store the factory in a data column; addColumn<Factory> needs the type known to the
// meta-type system.
Q_DECLARE_METATYPE(Factory)

class TestDeviceRecords : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void commandFrames_data();
    void commandFrames();
    void goldenFramesOfTheWire_data();
    void goldenFramesOfTheWire();
    void commandTimeout();

    void lineData();
    void lineDataParsedTwiceAppends();
    void lineDataRejectsWrongSize_data();
    void lineDataRejectsWrongSize();
    void histogramDeinterleaves();
    void heatChartData();
    void lqr8843Records();
    void valuesText();

    void heatCfgDefaultLabels();
    void heatCfgRefusesUnusableMasks_data();
    void heatCfgRefusesUnusableMasks();
    void heatFrameFillsGrid();
    void heatFrameCellsByPosition();
    void heatFrameRefusals_data();
    void heatFrameRefusals();
    void heatRecordBeforeParse();
    void heatCalibration_data();
    void heatCalibration();
    void histHeat();
    void hist4417();

    void hist587SequenceSplitsZone();
    void hist587ZoneBeyondSequenceIsEmpty();
    void hist587StartsClean();
    void hist587Bounded();
    void hist587RefusesBadInput();
    void kxm4417Line_data();
    void kxm4417Line();

    void recordLayouts();
    void dumpOfZeroRecords_data();
    void dumpOfZeroRecords();
    void dumpFormats();
    void boardInfoStartsZero();
};

// QtTest runs this before every test function. Each QVERIFY here also makes a test fail early if
// the default heat configuration or the sum count of 16 is ever refused.
void TestDeviceRecords::init()
{
    // The board block is set before setCfg because it takes effect only when a configuration is
    // applied, as heatCalibration shows.
    Zir4417HeatData::setBoardInfo(Kxm4417BoardInfo());
    QVERIFY(Zir4417HeatData::setCfg(Kxm4417HeatDataCfg()));
    Zir587HistData::resetFirstFlag();
    Zir587HistData::setSpadMode(5);
    Zir587HistData::setZone(1);
    QVERIFY(Zir587HistData::setSumCount(16));
    ZirKxs1332LineData::setLineDataCfg(Kxs1332LineDataCfg());
}

// ---- commands -----------------------------------------------------------------------------------------

void TestDeviceRecords::commandFrames_data()
{
    // Each row holds a factory rather than an object, so every run of commandFrames gets a fresh
    // command that it owns.
    QTest::addColumn<Factory>("make");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("cmd");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("noDataLength"); // -1: the payload travels; else the length field of a 9-byte frame
    QTest::addColumn<QString>("remark");

    kxs1307_par_config r1307 = zeroed1307();
    r1307.cscal = 16;
    r1307.fre = 5000000;
    kxs1312_par_config r1312;
    // Filling with 0xAB makes every byte non-zero, so the expected payload proves the whole packed
    // record travels byte for byte.
    std::memset(&r1312, 0xAB, sizeof(r1312));
    kxs1332_par_config r1332;
    std::memset(&r1332, 0, sizeof(r1332));
    r1332.cal_num = 10;
    r1332.config_boot = 0x11223344;
    // A 2048-byte block of one value; the firmware row expects it after the two bytes 00 09 built
    // from the arguments 0 and 9.
    const QByteArray packet(2048, char(0x5C));

    // Adds one row per call; the remark is converted from Latin-1 because getRemark() is compared
    // as a QString.
    auto row = [](const char *name, Factory f, int addr, int cmd, QByteArray payload, int noData, const char *remark) {
        QTest::newRow(name) << f << addr << cmd << payload << noData << QString::fromLatin1(remark);
    };
    row("query version", [] { return new ZirQueryVersionCommand(3); }, 3, 0x0A, {}, -1, "query version command");
    row("start line", [] { return new ZirStartStreamLineCommand(3); }, 3, 0x01, {}, -1, "start stream line command");
    // The arguments 9 and 0x0800 appear as the byte 09 followed by 08 00, high byte first.
    row("4417 start line", [] { return new Zir4417StartStreamLineCommand(4, 9, 0x0800); }, 4, 0x01, hex("090800"), -1,
        "4417 start stream line command");
    row("start histogram", [] { return new ZirStartStreamHistogramCommand(3); }, 3, 0x07, {}, -1,
        "start stream histogram command");
    // Only the low byte of 0x10D reaches the payload, giving 0d.
    row("4417 start histogram", [] { return new Zir4417StartStreamHistogramCommand(4, 0x10D); }, 4, 0x07, hex("0d"),
        -1, "4417 start stream histogram command");
    row("4417 start hist heat", [] { return new Zir4417StartStreamHistHeatCommand(6); }, 6, 0x08, {}, -1,
        "4417 start stream hist heat command");
    row("start heat", [] { return new ZirStartStreamHeatCommand(3); }, 3, 0x09, {}, -1, "start stream heat command");
    row("4417 start heat", [] { return new Zir4417StartStreamHeatCommand(4, 9, 0x0800); }, 4, 0x09, hex("090800"), -1,
        "4417 start stream heat command spad mode:9");
    row("stop", [] { return new ZirStopStreamCommand(3); }, 3, 0x02, {}, -1, "stop stream command");
    row("write register", [] { return new ZirWriteRegisterCommand(3); }, 3, 0x03, {}, -1, "write register command");
    row("read register", [] { return new ZirReadRegisterCommand(3); }, 3, 0x04, {}, -1, "read register command");
    // The floats 1.0 and 0.0 appear as their IEEE 754 bytes, most significant byte first.
    row("set board info", [] { return new ZirSetBoardInfoCommand(3, 1.0f, 0.0f); }, 3, 0x05, hex("3f80000000000000"),
        -1, "set board info command");
    // A get command has no payload; the requested reply length, 100 here, goes into the length
    // field of the 9-byte frame that frameNoData builds.
    row("get board info 100", [] { return new ZirGetBoardInfoCommand(3, 100); }, 3, 0x06, {}, 100,
        "get board info command");
    row("get board info 523", [] { return new ZirGetBoardInfoCommand(4, 523); }, 4, 0x06, {}, 523,
        "get board info command");
    // The exposure commands take no address, yet their frames go to address 2; 1000 travels as
    // four bytes high first, and -2 below as its two's complement fffffffe.
    row("set exposure", [] { return new Zir8843SetExposureCommand(1000); }, 2, 0x09, hex("000003e8"), -1,
        "set exposure command");
    row("set exposure negative", [] { return new Zir8843SetExposureCommand(-2); }, 2, 0x09, hex("fffffffe"), -1,
        "set exposure command");
    row("get exposure", [] { return new Zir8843GetExposureCommand(); }, 2, 0x0B, {}, -1, "get exposure command");
    // Set mode shares code 0x04 with read register, so the code alone does not tell these commands
    // apart; the remark does.
    row("set mode", [] { return new ZirSetModeCommand(3, 7); }, 3, 0x04, hex("07"), -1, "set mode command");
    row("ready firmware", [] { return new ZirReadyFirmwareUpdateCommand(3); }, 3, 0xF1, {}, -1,
        "ready firmware update command");
    row("firmware packet", [packet] { return new ZirFirmwareUpdateCommand(3, 0, 9, packet); }, 3, 0xF0,
        hex("0009") + packet, -1, "firmware update command");
    // As with the histogram command, only the low byte of 0x1FF travels.
    row("set trim", [] { return new Zir2265SetTrimCommand(0x1FF); }, 3, 0x0B, hex("ff"), -1, "2265 set trim command");
    // The payload is the packed record's raw bytes from zirRecordBytes, so the layout checks in
    // recordLayouts also cover what this command sends.
    row("2265 set system", [r1307] { return new Zir2265SetSystemSettingCommand(r1307); }, 3, 0x0C,
        zirRecordBytes(r1307), -1, "2265 set system setting command");
    row("2265 get system", [] { return new Zir2265GetSystemSettingCommand(57); }, 3, 0x0D, {}, 57,
        "2265 get system setting command");
    row("1312 set system", [r1312] { return new Zir1312SetSystemSettingCommand(r1312); }, 3, 0x0C,
        zirRecordBytes(r1312), -1, "1312 set system setting command");
    row("1312 get system", [] { return new Zir1312GetSystemSettingCommand(216); }, 3, 0x0D, {}, 216,
        "1312 get system setting command");
    row("set baud rate", [] { return new ZirSetSerialBaudRateCommand(3, 5); }, 3, 0x10, hex("05"), -1,
        "set serial baudRate command");
    // These two get commands ask with a length field of 0.
    row("get baud rate", [] { return new ZirGetSerialBaudRateCommand(3); }, 3, 0x11, {}, 0,
        "get serial baudRate command");
    row("set i2c", [] { return new ZirSetI2CAddrCommand(3, 0x51); }, 3, 0x12, hex("51"), -1, "set i2c addr command");
    row("get i2c", [] { return new ZirGetI2CAddrCommand(3); }, 3, 0x13, {}, 0, "get i2c addr command");
    row("reset system", [] { return new ZirResetSystemSettingCommand(4); }, 4, 0x0E, {}, -1,
        "reset system setting command");
    row("4417 set system", [r1332] { return new Zir4417SetSystemSettingCommand(7, r1332); }, 7, 0x0C,
        zirRecordBytes(r1332), -1, "4417 set system setting command");
    row("4417 get system", [] { return new Zir4417GetSystemSettingCommand(6, 74); }, 6, 0x0D, {}, 74,
        "4417 get system setting command");
}

// Builds the expected frame with the simulator's helpers, then checks the command code, the
// remark, the initial state 0 and that the command has no QObject parent.
void TestDeviceRecords::commandFrames()
{
    QFETCH(Factory, make);
    QFETCH(int, address);
    QFETCH(int, cmd);
    QFETCH(QByteArray, payload);
    QFETCH(int, noDataLength);
    QFETCH(QString, remark);

    // unique_ptr is the sole owner; the parent check below confirms no QObject parent would also
    // delete it.
    std::unique_ptr<ZirAbsCommand> command(make());
    const QByteArray expected = noDataLength >= 0 ? zirsim::frameNoData(quint8(address), quint8(cmd), quint16(noDataLength))
                                                  : zirsim::frame(quint8(address), quint8(cmd), payload);
    // Compared as hex text so that a failure prints readable bytes.
    QCOMPARE(command->getFrame().toHex(), expected.toHex());
    QCOMPARE(int(command->getCmd()), cmd);
    QCOMPARE(command->getRemark(), remark);
    QCOMPARE(command->getState(), 0);
    QVERIFY(command->parent() == nullptr);
}

// Fixed byte sequences that do not go through the zirsim frame builders, so a change made both to
// the commands and to the simulator still fails here.
void TestDeviceRecords::goldenFramesOfTheWire_data()
{
    QTest::addColumn<Factory>("make");
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("version to 3") << Factory([] { return new ZirQueryVersionCommand(3); }) << hex("a5 03 20 0a 00 00 00 26 6c");
    QTest::newRow("board info 100") << Factory([] { return new ZirGetBoardInfoCommand(3, 100); })
                                    << hex("a5 03 20 06 00 00 64 9d 6e");
    QTest::newRow("stop to 3") << Factory([] { return new ZirStopStreamCommand(3); }) << hex("a5 03 20 02 00 00 00 46 6e");
}

void TestDeviceRecords::goldenFramesOfTheWire()
{
    QFETCH(Factory, make);
    QFETCH(QByteArray, frame);
    std::unique_ptr<ZirAbsCommand> command(make());
    QCOMPARE(command->getFrame().toHex(), frame.toHex());
}

// State moves from 0 to 1 once markSent() is called; checkTimeout() reports 0 both before sending
// and straight after it.
void TestDeviceRecords::commandTimeout()
{
    ZirStopStreamCommand cmd(3);
    QCOMPARE(cmd.checkTimeout(), 0);
    cmd.markSent();
    QCOMPARE(cmd.getState(), 1);
    QCOMPARE(cmd.checkTimeout(), 0); // the deadline is 5 s ahead
}

// ---- records of the address-3 and LQR8843 modules ---------------------------------------------------------

void TestDeviceRecords::lineData()
{
    // The 14 bytes are seven little-endian words 1 to 7. getValue counts from the last value:
    // index 0 gives 7 and index 6 gives 1, while the out-of-range indices 7 and -1 give the same 4
    // as index 3.
    ZirLineData d;
    QVERIFY(d.initData(hex("0100020003000400050006000700")));
    QCOMPARE(d.getData(), (QVector<double>{1, 2, 3, 4, 5, 6, 7}));
    QCOMPARE(int(d.getValue(3)), 4);
    QCOMPARE(int(d.getValue(7)), 4);
    QCOMPARE(int(d.getValue(-1)), 4);
    QCOMPARE(int(d.getValue(0)), 7); // sunParam
    QCOMPARE(int(d.getValue(6)), 1); // sunPeakPos
    QCOMPARE(d.toString(), QStringLiteral("sun param:7 main peak intensity:6 main peak reflect:5 main peak pos:4"
                                          " sun peak intensity:3 sun peak reflect:2 sun peak pos:1"));
}

// A second valid parse appends seven values instead of replacing them; the bytes 00 01 read
// little-endian give 256. With 14 values, getValue(3) reads value 14 - 1 - 3 = 10, which is 10.
// The earlier getData() result is unchanged and a copied record carries the same data.
void TestDeviceRecords::lineDataParsedTwiceAppends()
{
    ZirLineData d;
    QVERIFY(d.initData(hex("0100020003000400050006000700")));
    const QVector<double> first = d.getData();
    QVERIFY(d.initData(hex("0800090000010a000b000c000d00")));
    QVERIFY(!d.initData(QByteArray(13, '\x01')));
    QCOMPARE(d.getData(), (QVector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 256, 10, 11, 12, 13}));
    QCOMPARE(int(d.getValue(3)), 10);
    QCOMPARE(first, (QVector<double>{1, 2, 3, 4, 5, 6, 7}));
    const ZirLineData copy = d;
    QCOMPARE(copy.getData(), d.getData());
}

void TestDeviceRecords::lineDataRejectsWrongSize_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("13") << 13;
    QTest::newRow("15") << 15;
    QTest::newRow("0") << 0;
}

// Any size other than 14 bytes is refused, empty input included, and nothing is stored.
void TestDeviceRecords::lineDataRejectsWrongSize()
{
    QFETCH(int, size);
    ZirLineData d;
    QVERIFY(!d.initData(QByteArray(size, '\x01')));
    QVERIFY(d.getData().isEmpty());
}

// 2048 bytes become 1024 values. The expectations put input values 0 and 4 at indices 0 and 1, and
// 1 and 5 at 256 and 257: four interleaved runs of 256 bins are split apart. A refused parse of
// 2047 bytes keeps the previous data.
void TestDeviceRecords::histogramDeinterleaves()
{
    ZirHistogramData d;
    QVERIFY(d.initData(zirsim::histogramPayload(0)));
    const QVector<double> v = d.getData();
    QCOMPARE(v.size(), 1024);
    QCOMPARE(v[0], 0.0);
    QCOMPARE(v[1], 4.0);
    QCOMPARE(v[256], 1.0);
    QCOMPARE(v[257], 5.0);
    QCOMPARE(v[1023], 1023.0);
    QVERIFY(!d.initData(QByteArray(2047, 0)));
    QCOMPARE(d.getData(), v);
}

// 256 bytes give a 16 x 8 grid of 128 values. The all-ones word 0xFFFF reads 0, while FE FF,
// little-endian 0xFFFE, reads 65534. Sizes of 254 and 258 bytes are refused, and fillRandom keeps
// the 128 cells.
void TestDeviceRecords::heatChartData()
{
    ZirHeatChartData d;
    QVERIFY(d.initData(QByteArray(256, char(0xFF))));
    QCOMPARE(d.getData(), QVector<double>(128, 0.0));
    QByteArray p(256, 0);
    p[0] = char(0xFE);
    p[1] = char(0xFF);
    QVERIFY(d.initData(p));
    QCOMPARE(d.getData().first(), 65534.0);
    QCOMPARE(d.getWidth(), 16);
    QCOMPARE(d.getHeight(), 8);
    QVERIFY(!d.initData(QByteArray(254, 0)));
    QVERIFY(!d.initData(QByteArray(258, 0)));
    d.fillRandom();
    QCOMPARE(d.getData().size(), 128);
}

// A line payload is three big-endian words followed by two single bytes: 00 64 gives 100, then 1,
// 2, 3, 5, 6. Nine bytes are refused and store nothing. In the histogram each byte is one value,
// and an empty payload is accepted with empty data.
void TestDeviceRecords::lqr8843Records()
{
    ZirLqr8843LineData line;
    QVERIFY(line.init8843LineData(hex("00640001000200030506")));
    QCOMPARE(int(line.getLineValue()), 100);
    QCOMPARE(line.getData(), (QVector<double>{100, 1, 2, 3, 5, 6}));
    QCOMPARE(line.toString(), QStringLiteral("value: 100"));
    ZirLqr8843LineData shortLine;
    QVERIFY(!shortLine.init8843LineData(hex("006400010002000305")));
    QVERIFY(shortLine.getData().isEmpty());

    ZirLqr8843HistData hist;
    QVERIFY(hist.initData(hex("ff0080")));
    QCOMPARE(hist.getData(), (QVector<double>{255, 0, 128}));
    QCOMPARE(hist.toString(), QStringLiteral("his data:255:0:128:"));
    QVERIFY(hist.initData(QByteArray()));
    QVERIFY(hist.getData().isEmpty());
}

void TestDeviceRecords::valuesText()
{
    // Six significant digits, whole numbers written directly.
    QCOMPARE(zirValuesText(QStringLiteral("x"), {1.5, 1e6, -3, 65535, 0, 1234567.0, 0.1}),
             QStringLiteral("x1.5:1e+06:-3:65535:0:1.23457e+06:0.1:"));
    QCOMPARE(zirValuesText(QStringLiteral("heat data:"), {}), QStringLiteral("heat data:"));
    // With six significant digits, 1e6 - 0.5 rounds to 1e+06; -0.0 prints as 0. An empty prefix
    // starts the text with the first value, and every value is followed by a colon.
    QCOMPARE(zirValuesText(QString(), {9, 10, 99, 100, 101, 999999, -999999, 1e6 - 0.5, -0.0, 1e-7, -1.5e300}),
             QStringLiteral("9:10:99:100:101:999999:-999999:1e+06:0:1e-07:-1.5e+300:"));
}

// ---- KXM4417 family ---------------------------------------------------------------------------------------

void TestDeviceRecords::heatCfgDefaultLabels()
{
    // The default configuration gives three labels for mask 0x8800, which has two bits set, and an
    // 8 x 8 grid.
    QCOMPARE(Zir4417HeatData::getHeatTypeNames(),
             (QStringList{"RmpWtInt:", "RmpWtInt:", "RSpWtFra:"}));
    QCOMPARE(Zir4417HeatData::getWidth(), 8);
    QCOMPARE(Zir4417HeatData::getHeight(), 8);
    QVERIFY(!Zir4417HeatData::isNeedCalibration()); // the default board block (mode -1) never matches

    // Mask 0x8003 has three bits set and yields four labels, one more than the bits set, as the
    // default does; spad mode 6 gives a 4 x 2 grid.
    Kxm4417HeatDataCfg cfg;
    cfg.m_spadMode = 6;
    cfg.m_mask = 0x8003;
    cfg.m_mainValue = 0x0002;
    QVERIFY(Zir4417HeatData::setCfg(cfg));
    QCOMPARE(Zir4417HeatData::getHeatTypeNames(), (QStringList{"mpInt:", "sunB:", "mpInt:", "RSpWtFra:"}));
    QCOMPARE(Zir4417HeatData::getWidth(), 4);
    QCOMPARE(Zir4417HeatData::getHeight(), 2);

    // Mode 8 is refused by the heat map: the sizes stay, the rest applies.
    cfg.m_spadMode = 8;
    QVERIFY(Zir4417HeatData::setCfg(cfg));
    QCOMPARE(Zir4417HeatData::getWidth(), 4);
    QCOMPARE(int(Zir4417HeatData::getCfg().m_spadMode), 8);
}

void TestDeviceRecords::heatCfgRefusesUnusableMasks_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("mainValue");
    // Mask 0 selects nothing, 0x8001 leaves out the main type 0x0800, and a main value of 0 names
    // no main type; all three are refused.
    QTest::newRow("no result type") << 0x0000 << 0x0800;
    QTest::newRow("main type not selected") << 0x8001 << 0x0800;
    QTest::newRow("no main type") << 0x8800 << 0x0000;
}

// A refused setCfg keeps the default applied by init(), mask 0x8800, and a mode-9 frame still
// parses with it.
void TestDeviceRecords::heatCfgRefusesUnusableMasks()
{
    QFETCH(int, mask);
    QFETCH(int, mainValue);
    Kxm4417HeatDataCfg cfg;
    cfg.m_mask = quint16(mask);
    cfg.m_mainValue = quint16(mainValue);
    QVERIFY(!Zir4417HeatData::setCfg(cfg));
    // The previous configuration stays and frames still parse with it.
    QCOMPARE(int(Zir4417HeatData::getCfg().m_mask), 0x8800);
    Zir4417HeatData d;
    QVERIFY(d.init4417HeatData(zirsim::kxm4417HeatPayload(9, 4, 16, 2)));
}

// The payload is one mode byte plus 64 records of four bytes. In the resulting matrix, row 0 holds
// each cell's main value, and rows 1 to 64 hold each cell's value and position word, so the matrix
// has 65 rows.
void TestDeviceRecords::heatFrameFillsGrid()
{
    Zir4417HeatData d;
    const QByteArray payload = zirsim::kxm4417HeatPayload(9, 4, 16, 2, 100);
    QCOMPARE(payload.size(), 1 + 64 * 4);
    QVERIFY(d.init4417HeatData(payload));
    QVERIFY(d.checkHeatDataSize());
    const QVector<QVector<double>> m = d.get4417HeatData();
    QCOMPARE(m.size(), 65);
    QCOMPARE(m[0].size(), 64);
    // Cell (row 2, column 5) is cell 37: its first value is base + 37 * 10, its position word 0x2050.
    QCOMPARE(m[1 + 37], (QVector<double>{100 + 370, double(0x2050)}));
    QCOMPARE(m[0][37], 470.0); // main index 0
}

void TestDeviceRecords::heatFrameCellsByPosition()
{
    // Records in any order, placed by their position word: a cell given twice keeps the later record, a
    // cell given none reads 0, 0xFFFF (no result) reads 0.
    QByteArray payload(1, char(9));
    QVector<QVector<double>> expected(64, QVector<double>{0.0, 0.0});
    auto record = [&](int row, int col, quint16 v) {
        // Row goes in bits 12 to 15 and column in bits 4 to 7; cells are numbered row * 16 +
        // column, so row 2, column 5 is cell 37 with position 0x2050.
        const quint16 pos = quint16((row << 12) | (col << 4));
        payload += le16s({v, pos});
        // The expected grid is overwritten by each call, so a cell given twice keeps its later
        // record, and 0xFFFF is expected as 0.
        expected[row * 16 + col] = {v == 0xFFFF ? 0.0 : double(v), double(pos)};
    };
    record(3, 15, 7);
    record(1, 0, 0xFFFF);
    record(2, 5, 11);
    // 40000 does not fit a signed 16-bit word and is still expected as 40000, so value words are
    // read unsigned.
    record(0, 1, 40000);
    record(2, 5, 12);
    Zir4417HeatData d;
    QVERIFY(d.init4417HeatData(payload));
    QVERIFY(d.checkHeatDataSize());
    const QVector<QVector<double>> m = d.get4417HeatData();
    QCOMPARE(m.size(), 65);
    // mid(1) skips the main row; the loop below checks that row against each cell's first value.
    QCOMPARE(m.mid(1), expected);
    for (int i = 0; i < 64; ++i)
        QCOMPARE(m[0][i], expected[i][0]);
    // A refused frame leaves the record as it was.
    QByteArray outside(1, char(9));
    // The first record is inside the grid and the second lies at row 4; the whole frame is refused
    // even though one record was valid.
    outside += le16s({5, quint16(0x1010)}) + le16s({1, quint16(4 << 12)});
    QVERIFY(!d.init4417HeatData(outside));
    QCOMPARE(d.get4417HeatData(), m);
}

void TestDeviceRecords::heatFrameRefusals_data()
{
    QTest::addColumn<QByteArray>("payload");
    // A frame of mode 5 does not match the configured mode 9 and is refused, as are an empty
    // payload and an out-of-grid record; none leaves data behind.
    QTest::newRow("other mode") << zirsim::kxm4417HeatPayload(5, 4, 16, 2);
    QTest::newRow("empty") << QByteArray();
    // The grid of mode 9 has 4 rows: a record at row 4 lies outside.
    QByteArray outside(1, char(9));
    outside += le16s({1, quint16((4 << 12) | (0 << 4))});
    QTest::newRow("row outside the grid") << outside;
}

void TestDeviceRecords::heatFrameRefusals()
{
    QFETCH(QByteArray, payload);
    Zir4417HeatData d;
    QVERIFY(!d.init4417HeatData(payload));
    QVERIFY(d.get4417HeatData().isEmpty());
}

// Declared const, so toString() and checkHeatDataSize() must work on a record that was never
// parsed.
void TestDeviceRecords::heatRecordBeforeParse()
{
    // A record that holds no frame has none of the 64 cells of the configured 8 x 8 matrix.
    const Zir4417HeatData d;
    QVERIFY(!d.checkHeatDataSize());
    QCOMPARE(d.toString(), QStringLiteral("4417 heat type: 9 width:8 height:8 data:"));
}

void TestDeviceRecords::heatCalibration_data()
{
    QTest::addColumn<float>("k");
    QTest::addColumn<float>("b");
    QTest::addColumn<double>("expected");
    // The expectations fit (100 + 8/16 - b) / k: (100.5 - 1) / 2 = 49.75. With k = 0.0005 they fit
    // leaving out the division: 100.5 - 1 = 99.5.
    QTest::newRow("k 2") << 2.0f << 1.0f << 49.75;
    QTest::newRow("k near zero") << 0.0005f << 1.0f << 99.5;
    // Not a finite number from the board: the cell is not calibrated, it keeps the weighted integer.
    QTest::newRow("k NaN") << std::numeric_limits<float>::quiet_NaN() << 1.0f << 100.0;
    QTest::newRow("k infinite") << std::numeric_limits<float>::infinity() << 1.0f << 100.0;
    QTest::newRow("b infinite") << 2.0f << -std::numeric_limits<float>::infinity() << 100.0;
}

void TestDeviceRecords::heatCalibration()
{
    QFETCH(float, k);
    QFETCH(float, b);
    QFETCH(double, expected);
    Kxm4417BoardInfo board;
    board.spadMode = 9;
    board.kb[0] = k;
    board.kb[1] = b;
    // The process-wide board block takes effect at the next configuration.
    Zir4417HeatData::setBoardInfo(board);
    // Board mode 9 matches the default configuration's mode 9, which is what lets calibration
    // apply once setCfg runs; the default board's mode -1 does not match.
    QVERIFY(!Zir4417HeatData::isNeedCalibration());
    QVERIFY(Zir4417HeatData::setCfg(Kxm4417HeatDataCfg()));
    QVERIFY(Zir4417HeatData::isNeedCalibration());

    // Parsed with an explicit configuration, as the communication thread does.
    const auto state = QSharedPointer<Zir4417HeatData::State>::create();
    // State::make builds the parse state from a configuration and board given directly, without
    // the process-wide ones.
    QVERIFY(Zir4417HeatData::State::make(Kxm4417HeatDataCfg(), board, state.data()));
    QVERIFY(state->needCalibration);
    QByteArray payload(1, char(9));
    payload += le16s({100, quint16(0x0800)}); // cell 0: weighted integer 100, fraction nibble 8
    // The explicit state and the process-wide one must give the same calibrated value.
    for (const bool explicitState : {true, false}) {
        Zir4417HeatData d;
        QVERIFY(explicitState ? d.init4417HeatData(payload, state) : d.init4417HeatData(payload));
        const QVector<QVector<double>> m = d.get4417HeatData();
        QCOMPARE(m[0][0], expected);
        // Both the main row and the cell's own first value carry the calibrated number.
        QCOMPARE(m[1][0], expected);
        // A pure read: a second call (another chart tick, a copy of the record) gives the same matrix.
        QCOMPARE(d.get4417HeatData(), m);
        const Zir4417HeatData copy = d;
        QCOMPARE(copy.get4417HeatData(), m);
    }
}

// Without heat records the payload gives 383 histogram values, no heat records, row -1 and no
// frame start. The full payload of 1022 bytes adds 16 heat records and marks the frame start at
// row 0; row 2 is not a start. Cuts at 765 or 1000 bytes are refused and store no histogram.
void TestDeviceRecords::histHeat()
{
    Zir4417HistHeatData plain;
    QVERIFY(plain.initData(zirsim::kxm4417HistHeatPayload(false)));
    QCOMPARE(plain.getHistData().size(), 383);
    QVERIFY(plain.getHeatData().isEmpty());
    QCOMPARE(plain.getRow(), -1);
    QVERIFY(!plain.isFrameStart());

    Zir4417HistHeatData full;
    const QByteArray payload = zirsim::kxm4417HistHeatPayload(true, 0, 0, 7);
    QCOMPARE(payload.size(), 1022);
    QVERIFY(full.initData(payload));
    QCOMPARE(full.getHeatData().size(), 16);
    QVERIFY(full.isFrameStart());
    QCOMPARE(full.getHistData().at(382), 7.0 + 382);
    QCOMPARE(int(full.getHeatData().at(1).words[0]), 7 + 8);

    Zir4417HistHeatData later;
    QVERIFY(later.initData(zirsim::kxm4417HistHeatPayload(true, 2, 0)));
    QCOMPARE(later.getRow(), 2);
    QVERIFY(!later.isFrameStart());

    Zir4417HistHeatData cut;
    QVERIFY(!cut.initData(payload.left(765)));
    QVERIFY(!cut.initData(payload.left(1000)));
    QVERIFY(cut.getHistData().isEmpty());
}

// Two little-endian words give 1 and 2; the fifth byte, which makes no whole word, is not read.
void TestDeviceRecords::hist4417()
{
    Zir4417HistData d;
    QVERIFY(d.initData(hex("0100020003")));
    QCOMPARE(d.getData(), (QVector<double>{1, 2}));
    QCOMPARE(d.toString(), QStringLiteral("4417 data:1:2:"));
}

// Four frames build zone 0 for mode 9, and the fifth call, again with the order-0 frame, returns
// Completed. The 1535 zone values fold into 95 whole groups of 16 (1520 values); the 15 left over
// are not summed, so sum[0] = 0 + 16 + ... + 94 * 16.
void TestDeviceRecords::hist587SequenceSplitsZone()
{
    Zir587HistData::setSpadMode(9);
    Zir587HistData::setZone(0);
    const QVector<QByteArray> seq = zirsim::hist587Sequence(4, 384);
    QVector<double> zone, sum;
    for (const QByteArray &f : seq)
        QCOMPARE(Zir587HistData::init587Data(f, &zone, &sum), Zir587HistData::Accumulated);
    // The next order-0 frame closes the sequence.
    QCOMPARE(Zir587HistData::init587Data(seq.first(), &zone, &sum), Zir587HistData::Completed);
    QCOMPARE(zone.size(), 1535);
    QCOMPARE(zone.first(), 0.0);
    QCOMPARE(zone.last(), 1534.0);
    QCOMPARE(sum.size(), 16);
    // Bin i of the sum holds bins i, i + 16, ... of the 95 whole groups.
    double expected0 = 0;
    for (int g = 0; g < 95; ++g)
        expected0 += g * 16;
    QCOMPARE(sum[0], expected0);
    QCOMPARE(Zir587HistData::getSumData(), sum);
    // A frame of order 3 never splits.
    QCOMPARE(Zir587HistData::init587Data(seq[3], &zone, &sum), Zir587HistData::Accumulated);
}

// A one-frame sequence in mode 13 supplies nothing for zone 1. The zone starts as {1} to show that
// Completed overwrites it with an empty vector, while the sum still holds 16 zeros.
void TestDeviceRecords::hist587ZoneBeyondSequenceIsEmpty()
{
    Zir587HistData::setSpadMode(13);
    Zir587HistData::setZone(1);
    const QVector<QByteArray> seq = zirsim::hist587Sequence(1, 765);
    QVector<double> zone{1}, sum;
    QCOMPARE(Zir587HistData::init587Data(seq[0], &zone, &sum), Zir587HistData::Accumulated);
    QCOMPARE(Zir587HistData::init587Data(seq[0], &zone, &sum), Zir587HistData::Completed);
    QVERIFY(zone.isEmpty());
    QCOMPARE(sum, QVector<double>(16, 0.0));
}

void TestDeviceRecords::hist587StartsClean()
{
    Zir587HistData::setSpadMode(13);
    Zir587HistData::setZone(0);
    // Values start at 1000, so the first zone value shows which frames were kept.
    const QVector<QByteArray> seq = zirsim::hist587Sequence(2, 383, 1000);
    QVector<double> zone, sum;
    // A tail of an earlier sequence, seen before any order-0 frame, is not kept.
    Zir587HistData::init587Data(seq[1], &zone, &sum);
    Zir587HistData::init587Data(seq[0], &zone, &sum);
    Zir587HistData::init587Data(seq[1], &zone, &sum);
    // A reset drops what was gathered: the next order-0 frame only arms the accumulator.
    Zir587HistData::resetFirstFlag();
    QCOMPARE(Zir587HistData::init587Data(seq[0], &zone, &sum), Zir587HistData::Accumulated);
    Zir587HistData::init587Data(seq[1], &zone, &sum);
    QCOMPARE(Zir587HistData::init587Data(seq[0], &zone, &sum), Zir587HistData::Completed);
    QCOMPARE(zone.size(), 383);
    QCOMPARE(zone.first(), 1000.0);
}

void TestDeviceRecords::hist587Bounded()
{
    Zir587HistData::setSpadMode(13);
    Zir587HistData::setZone(0);
    // Each order-1 frame holds 30000 values; twenty of them must not grow the accumulator without
    // limit.
    const QVector<QByteArray> seq = zirsim::hist587Sequence(2, 30000);
    QVector<double> zone, sum;
    Zir587HistData::init587Data(seq[0], &zone, &sum);
    // Frames of a sequence whose order-0 frame never comes again: the accumulation stays bounded and the
    // next order-0 frame starts afresh instead of closing an overlong sequence.
    for (int i = 0; i < 20; ++i)
        QCOMPARE(Zir587HistData::init587Data(seq[1], &zone, &sum), Zir587HistData::Accumulated);
    // After the overlong run the order-0 frame reports Accumulated, not Completed, because it
    // starts a new sequence.
    QCOMPARE(Zir587HistData::init587Data(seq[0], &zone, &sum), Zir587HistData::Accumulated);
    Zir587HistData::init587Data(seq[1], &zone, &sum);
    QCOMPARE(Zir587HistData::init587Data(seq[0], &zone, &sum), Zir587HistData::Completed);
    QCOMPARE(zone.size(), 383);
}

void TestDeviceRecords::hist587RefusesBadInput()
{
    QVector<double> zone, sum;
    // A single byte is refused outright.
    QCOMPARE(Zir587HistData::init587Data(hex("00"), &zone, &sum), Zir587HistData::Refused);
    QVERIFY(!Zir587HistData::setSumCount(0));
    // A sum count beyond the longest zone histogram folds nothing; 2,000,000,000 from config.ini aborted
    // the stream start with std::bad_alloc.
    QVERIFY(!Zir587HistData::setSumCount(Zir587HistData::kMaxSumCount + 1));
    QVERIFY(!Zir587HistData::setSumCount(2000000000));
    // The refused counts leave the 16 set by init() in place; kMaxSumCount itself is accepted.
    QCOMPARE(Zir587HistData::getSumCount(), 16);
    QVERIFY(Zir587HistData::setSumCount(Zir587HistData::kMaxSumCount));
    QVERIFY(Zir587HistData::setSumCount(16));
    Zir587HistData::setSpadMode(200); // no zone layout: a closed sequence yields an empty zone
    // The first frame arms the accumulator; the same frame again closes the sequence.
    Zir587HistData::init587Data(hex("00000100"), &zone, &sum);
    QCOMPARE(Zir587HistData::init587Data(hex("00000100"), &zone, &sum), Zir587HistData::Completed);
    QVERIFY(zone.isEmpty());
}

void TestDeviceRecords::kxm4417Line_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<double>("zoneValue");
    // Each value carries a fraction field of 3. With mask 2048 (0x0800) it is added in eighths,
    // 3/8 = 0.375; with mask 0 only the whole number is kept.
    const QByteArray four = zirsim::kxm4417LinePayload({1000, 2000, 3000, 4000}, 3);
    QTest::newRow("fraction in eighths") << 2048 << 4 << four << true
                                         << QVector<double>{1000.375, 2000.375, 3000.375, 4000.375} << 2000.375;
    QTest::newRow("no fraction") << 0 << 4 << four << true << QVector<double>{1000, 2000, 3000, 4000} << 2000.0;
    // Fifteen bytes are too short for four values: the parse is refused, nothing is stored and the
    // zone value reads 0.
    QTest::newRow("payload too short") << 2048 << 4 << four.left(15) << false << QVector<double>{} << 0.0;
    // With a count of 1 only the first value is read; zone 1, the second value, then lies beyond
    // the count and reads 0.
    QTest::newRow("bytes beyond count ignored") << 2048 << 1 << four << true << QVector<double>{1000.375} << 0.0;
}

void TestDeviceRecords::kxm4417Line()
{
    QFETCH(int, mask);
    QFETCH(int, count);
    QFETCH(QByteArray, payload);
    QFETCH(bool, ok);
    QFETCH(QVector<double>, values);
    QFETCH(double, zoneValue);
    Kxs1332LineDataCfg cfg;
    cfg.mask = quint16(mask);
    cfg.count = quint8(count);
    cfg.zone = 1;
    // With the configuration given, as the communication thread parses, and with the process-wide one.
    ZirKxs1332LineData d;
    // The zone value for zone 1 is the second value, 2000.375, so zones count from 0.
    QCOMPARE(d.initLineData(payload, cfg), ok);
    QCOMPARE(d.getData(), values);
    QCOMPARE(d.getZoneValue(), zoneValue);
    // The process-wide configuration changed here stays until the next init() restores the
    // default.
    ZirKxs1332LineData::setLineDataCfg(cfg);
    ZirKxs1332LineData e;
    QCOMPARE(e.initLineData(payload), ok);
    QCOMPARE(e.getData(), values);
}

// ---- packed records ------------------------------------------------------------------------------------------

void TestDeviceRecords::recordLayouts()
{
    kxs1332_par_config c;
    std::memset(&c, 0, sizeof(c));
    c.tdc_en = 0x03ff;
    c.vol_ref_offset = 22.5f;
    c.spad_set.spad_uint_deal[9] = 0x3ff;
    const QByteArray bytes = zirRecordBytes(c);
    QCOMPARE(bytes.size(), 74);
    QCOMPARE(bytes.mid(24, 2), hex("ff03"));
    QCOMPARE(bytes.mid(41, 4), hex("0000b441"));
    QCOMPARE(bytes.mid(72, 2), hex("ff03"));

    kxs1332_par_config back;
    // Input shorter than the record is refused, longer input is accepted with the extra bytes
    // ignored, and the read-back record serialises to the same bytes.
    QVERIFY(!zirRecordFromBytes(back, bytes.left(73)));
    QVERIFY(zirRecordFromBytes(back, bytes + "extra"));
    QCOMPARE(zirRecordBytes(back), bytes);

    kxs1312_par_config r1312;
    std::memset(&r1312, 0, sizeof(r1312));
    r1312.kxs1312_fit_par[0].start = 0x0102;
    r1312.light_car_Inf_point = 0x1234;
    r1312.baudrate = 921600;
    r1312.res9 = 1.0f;
    const QByteArray b1312 = zirRecordBytes(r1312);
    // In kxs1312_par_config, 921600 (0x000E1000) appears at offset 184 as 00 10 0e 00, low byte
    // first, like every field checked here.
    QCOMPARE(b1312.mid(57, 2), hex("0201"));
    QCOMPARE(b1312.mid(177, 2), hex("3412"));
    QCOMPARE(b1312.mid(184, 4), hex("00100e00"));
    QCOMPARE(b1312.mid(200, 4), hex("0000803f"));

    BoardInfo info{};
    QByteArray reply(100, 0);
    // The board-info reply holds k and b as little-endian floats, unlike the big-endian floats the
    // set board info command sends; the serial number text starts at byte 8.
    reply.replace(0, 8, hex("0000803f00000040"));
    reply.replace(8, 6, "SN1234");
    QVERIFY(zirRecordFromBytes(info, reply));
    const float k = info.k; // packed fields are compared through aligned copies
    const float b = info.b;
    QCOMPARE(k, 1.0f);
    QCOMPARE(b, 2.0f);
    QCOMPARE(info.serialNumber(), QStringLiteral("SN1234"));

    Kxm4417BoardInfo board;
    const float firstK = board.kb[0];
    const float lastB = board.kb[127];
    // A default Kxm4417BoardInfo has mode -1, which appears as ff ff at offset 9, and every k = 1,
    // b = 0 pair is set.
    QCOMPARE(int(board.spadMode), -1);
    QCOMPARE(firstK, 1.0f);
    QCOMPARE(lastB, 0.0f);
    QCOMPARE(zirRecordBytes(board).mid(9, 2), hex("ffff"));
}

void TestDeviceRecords::dumpOfZeroRecords_data()
{
    // kind selects the record type; lines is the row count its dump must have.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("lines");
    QTest::newRow("1307") << 0 << 36;
    QTest::newRow("1312") << 1 << 63;
    QTest::newRow("1332") << 2 << 44;
}

void TestDeviceRecords::dumpOfZeroRecords()
{
    QFETCH(int, kind);
    QFETCH(int, lines);
    // One zeroed buffer serves all three record types, which are read in place through a cast.
    QByteArray zero(216, 0);
    MessageCapture capture;
    if (kind == 0)
        reinterpret_cast<const kxs1307_par_config *>(zero.constData())->debugPrint();
    else if (kind == 1)
        reinterpret_cast<const kxs1312_par_config *>(zero.constData())->debugPrint();
    else
        reinterpret_cast<const kxs1332_par_config *>(zero.constData())->debugPrint();
    // The whole dump arrives as a single debug message.
    QCOMPARE(MessageCapture::lines().size(), 1);
    const QString text = MessageCapture::lines().first();
    QVERIFY(text.startsWith(QStringLiteral("\r\n   .")));
    QVERIFY(text.endsWith(QStringLiteral(";\r\n")));
    // Dropping the leading CRLF and splitting on CRLF leaves an empty last piece after the final
    // CRLF, which is removed before counting.
    QStringList rows = text.mid(2).split(QStringLiteral("\r\n"));
    QCOMPARE(rows.takeLast(), QString());
    QCOMPARE(rows.size(), lines);
    for (const QString &row : rows)
        QVERIFY2(row.contains(QStringLiteral("= 0")) || row.contains(QStringLiteral("0x0000"))
                     || row.contains(QStringLiteral("start: 0")),
                 qPrintable(row));
    if (kind == 1) {
        QCOMPARE(rows.last(), QStringLiteral("   .kxs1312_fit_par[9] = start: 0 end: 0 K: 0 B:0 ;"));
        QCOMPARE(rows.at(27), QStringLiteral("   .light_car_Inf_point= 0;"));
    }
    if (kind == 2)
        QCOMPARE(rows.at(17), QStringLiteral("   .tdc_en             = 0x0000;"));
    if (kind != 2)
        QCOMPARE(rows.first(), QStringLiteral("   .cscal              = 0; "));
}

// Floats print with six significant digits (2.5e+07), an unsigned 4000000000 prints in full,
// tdc_en prints as four-digit hex and NaN prints as nan.
void TestDeviceRecords::dumpFormats()
{
    kxs1307_par_config c = zeroed1307();
    c.zoom_cscal_deno = 2.5e7f;
    c.cop_sa_range = 1023;
    c.va_mod_range = 7;
    c.fre = 4000000000u;
    c.spad_set.spad_uint_deal[4] = 64;
    MessageCapture capture;
    c.debugPrint();
    const QStringList rows = MessageCapture::lines().first().mid(2).split(QStringLiteral("\r\n"));
    QCOMPARE(rows.at(1), QStringLiteral("   .zoom_cscal_deno    = 2.5e+07; "));
    QCOMPARE(rows.at(23), QStringLiteral("   .cop_sa_range       = 1023;"));
    QCOMPARE(rows.at(24), QStringLiteral("   .va_mod_range       = 7;"));
    QCOMPARE(rows.at(26), QStringLiteral("   .fre                = 4000000000;"));
    QCOMPARE(rows.at(32), QStringLiteral("   .spad_set.spad_uint_deal[4] = 64;"));

    kxs1332_par_config k;
    std::memset(&k, 0, sizeof(k));
    k.tdc_en = 255;
    k.vol_ref_offset = std::numeric_limits<float>::quiet_NaN();
    // The second capture clears the shared list, so first() below is the kxs1332 dump, not the
    // 1307 one.
    MessageCapture capture2;
    k.debugPrint();
    const QStringList rows2 = MessageCapture::lines().first().mid(2).split(QStringLiteral("\r\n"));
    QCOMPARE(rows2.at(17), QStringLiteral("   .tdc_en             = 0x00ff;"));
    QCOMPARE(rows2.at(30), QStringLiteral("   .vol_ref_offset     = nan;"));
    QCOMPARE(rows2.at(26), QStringLiteral("   .cop_sa_range       = 0;"));
}

void TestDeviceRecords::boardInfoStartsZero()
{
    // A default-constructed block (as a member of a heap object) holds no stale bytes: serial number empty,
    // K and B 0.
    alignas(BoardInfo) unsigned char storage[sizeof(BoardInfo)];
    // The 0xAB fill means an all-zero result can only come from the BoardInfo constructor, not
    // from storage that happened to be zero.
    std::memset(storage, 0xAB, sizeof(storage));
    auto *info = new (storage) BoardInfo;
    QCOMPARE(zirRecordBytes(*info), QByteArray(100, 0));
    QCOMPARE(info->serialNumber(), QString());
    // An object made with placement new must have its destructor called explicitly; the storage
    // itself is a stack array.
    info->~BoardInfo();
}

// QTEST_GUILESS_MAIN creates a QCoreApplication-based main; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDeviceRecords)
#include "tst_device_records.moc"
