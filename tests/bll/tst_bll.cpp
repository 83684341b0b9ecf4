// ZirBll headless, with the communication thread started as main starts it, the real QSerialPort on the
// simulated module, in a temporary working folder with its own config.ini, User.ini and calibration.xlsx.
// Built twice, once per edition.

#include "app/ZirConfig.h"
#include "app/ZirEdition.h"
#include "app/ZirUtils.h"
#include "app/ZirWorkbook.h"
#include "app/ZirXlsxReader.h"
#include "bll/ZirBll.h"
#include "bll/ZirDataSaveWorker.h"
#include "device/ZirCommunicationThread.h"
#include "tests/support/ZirSimModule.h"
#include "tests/support/ZirTickAudit.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Chart-type strings as the layer names them. setCurrentChart takes them and getChartTypeList
// returns them, so every comparison with them is a plain string match.
const QString Line = QStringLiteral("折线图");
const QString Hist = QStringLiteral("直方图");
const QString Heat = QStringLiteral("热力图");
const QString Angle = QStringLiteral("投影图");
const QString HistHeat = QStringLiteral("直方热力图");

// Upper bound for each QTRY wait on data that passes through the real port, the simulated module
// and the communication thread. QTRY returns as soon as its condition holds, so a generous bound
// costs nothing on a fast run.
constexpr int StreamWaitMs = 20000;

QByteArray hex(const char *text)
{
    // Expected frames and payloads are written as hex text and compared byte for byte with what
    // the simulated module recorded.
    return QByteArray::fromHex(text);
}

void putLeFloat(QByteArray &out, float v)
{
    // Appends the four bytes of v as they lie in memory, so the block is little-endian on a
    // little-endian host. No byte swapping is done here.
    char b[4];
    std::memcpy(b, &v, 4);
    out.append(b, 4);
}

// The 100-byte board-information block.
QByteArray boardInfoBlock(float k, float b)
{
    // k and b take bytes 0 to 7 and the serial text bytes 8 to 16, so 100 - 17 = 83 zero bytes pad
    // the block to its full size.
    QByteArray block;
    putLeFloat(block, k);
    putLeFloat(block, b);
    block.append("SN1234567", 9);
    block.append(QByteArray(100 - block.size(), '\0'));
    return block;
}

// The 523-byte KXM4417 board-information block: mode, then 64 (k, b) pairs.
QByteArray kxm4417BoardBlock(qint16 mode, float k, float b)
{
    // 9 bytes of serial text, 2 bytes of mode and 64 × 8 bytes of pairs make 9 + 2 + 512 = 523
    // bytes.
    QByteArray block("KXM000001", 9);
    // The mode goes low byte first: mode 9 gives the bytes 09 00.
    block.append(char(mode & 0xFF));
    block.append(char((mode >> 8) & 0xFF));
    for (int i = 0; i < 64; ++i) {
        putLeFloat(block, k);
        putLeFloat(block, b);
    }
    return block;
}

QVector<QByteArray> frames(quint8 address, quint8 cmd, const QVector<QByteArray> &payloads)
{
    // Wraps every payload in a frame with the same address and command, ready for scriptStream to
    // play in order.
    QVector<QByteArray> out;
    for (const QByteArray &p : payloads)
        out.append(zirsim::frame(address, cmd, p));
    return out;
}

ZirLineData lineRecord(quint16 distance)
{
    // Builds the record through the same initData the receive path uses. Tests can then hand it
    // straight to the layer's slots without going through the port.
    ZirLineData d;
    d.initData(zirsim::linePayload(distance));
    return d;
}

ZirHistogramData histogramRecord(quint16 base)
{
    ZirHistogramData d;
    d.initData(zirsim::histogramPayload(base));
    return d;
}

ZirHeatChartData heatRecord(quint16 base)
{
    ZirHeatChartData d;
    d.initData(zirsim::heatPayload(base));
    return d;
}

QVector<double> expectedHistogram(quint16 base)
{
    // Mirrors the interleaving of the simulated histogram payload: element 256k + j holds base +
    // 4j + k. For base 100, v[0] is 100, v[1] is 104, v[256] is 101 and v[1023] is 100 + 1020 + 3
    // = 1123, the values the saved-workbook checks read back.
    QVector<double> v(1024);
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 256; ++j)
            v[256 * k + j] = base + 4 * j + k;
    return v;
}

QList<zirsim::Request> requestsWith(const ZirSimModule &sim, quint8 cmd)
{
    // Keeps the recorded requests of one command in the order the module received them.
    QList<zirsim::Request> out;
    for (const zirsim::Request &r : sim.requests()) {
        if (r.cmd == cmd)
            out.append(r);
    }
    return out;
}

QString userSetting(const QString &key)
{
    // User.ini is opened relative to the current directory, which initTestCase moves into the
    // temporary folder, so tests read and write only their own copy. Keys sit under the User
    // group.
    QSettings settings(QStringLiteral("User.ini"), QSettings::IniFormat);
    settings.setIniCodec("utf-8");
    return settings.value(QStringLiteral("User/") + key).toString();
}

void setUserSetting(const QString &key, const QString &value)
{
    QSettings settings(QStringLiteral("User.ini"), QSettings::IniFormat);
    settings.setIniCodec("utf-8");
    settings.setValue(QStringLiteral("User/") + key, value);
}

ZirXlsxContent readWorkbook(const QString &path)
{
    ZirXlsxContent content;
    QString error;
    // On a read error the content stays empty and only a debug line is printed. Callers compare
    // the sheet count first, so a failed read fails the test at that comparison.
    if (!zirReadXlsx(path, ZirWorkbookLimits(), &content, &error))
        qDebug() << "read failed:" << path << error;
    return content;
}

QVariant cell(const ZirXlsxSheet &sheet, int row, int column)
{
    // Rows and columns count from 1, with row 1 as the header. A cell the sheet lacks gives an
    // invalid QVariant, which the row-counting loops take as the end of the data.
    return sheet.cells.value(zirCellKey(row, column));
}

} // namespace

// Drives the process-wide ZirBll singleton, so the chosen product, chart and settings carry over
// from one test function to the next. Each test therefore selects its own product and chart first,
// and init and cleanup restore the chart settings and close the port around it.
class TestBll : public QObject
{
    Q_OBJECT

private:
    // Chooses the product and chart, opens the simulated module's port and completes the version query.
    bool connectProduct(const QString &product, const QString &chart);
    // Hands each value to the layer as a parsed line record on this thread, bypassing the port.
    // The values are therefore held before the test fires the next tick itself. The LQR8843 branch
    // builds that product's own record type.
    void feedLine(const QString &product, const QVector<double> &values);

    // Working folder for the whole run. It becomes the current directory before any file is
    // written and is removed with the test object.
    QTemporaryDir m_dir;
    // Obtained from ZirBll::instance() and never deleted here.
    ZirBll *m_bll = nullptr;
    // Recreated in init and destroyed in cleanup, so scripted replies, streams and the request log
    // start empty for each test function and data row.
    QScopedPointer<ZirSimModule> m_sim;
    // Device, chart and User.ini values captured in initTestCase before any test changes them;
    // userSettingsAtStart checks these four.
    QString m_startDevice;
    QString m_startChart;
    QString m_startStoredDevice;
    QString m_startStoredChart;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void userSettingsAtStart();
    void userSettingsPersist();
    void productTable_data();
    void productTable();
    void lists();
    void chartInterval_data();
    void chartInterval();
    void chartTimersKeepValidIntervals();
    void connectSequence();
    void versionTimeoutAndLateAnswer();
    void slowAnswerHandlingIsNoTimeout();
    void linePacing_data();
    void linePacing();
    void calibrationTableSkipsNonNumbers();
    void lineStreamAndSaving();
    void savedLineTicksKeepOrderAndTime_data();
    void savedLineTicksKeepOrderAndTime();
    void lineBatchTicksPerReceiveInterval();
    void stopShowsEveryEndedLineInterval_data();
    void stopShowsEveryEndedLineInterval();
    void stopShowsEndedHistogramAndHeatTicks_data();
    void stopShowsEndedHistogramAndHeatTicks();
    void kxm4417LineStream();
    void histogramFirstOfInterval();
    void histogramThroughModule_data();
    void histogramThroughModule();
    void heatMapFirstOfInterval();
    void quietStreamResumes_data();
    void quietStreamResumes();
    void kxm4417HeatMapCalibrated();
    void histHeatSets();
    void histHeatSetWithMissingCells();
    void kxm4417_587Histograms();
    void sumCount587Bounded();
    void kxs1304AngleData();
    void kxs1304LineNeedsZoneZero();
    void sumHistogramOnTheTick();
    void boardInformation();
    void exposureAndQueuedSettings();
    void missingReplies();
    void registerRead_data();
    void registerRead();
    void registerFieldWrite();
    void firmwareUpdate();
    void firmwareUpdateNegativeAcknowledgement();
    void firmwareUpdateSilence();
    void firmwareUpdateDuplicateAcknowledgement();
    void firmwareUpdateRefusals();
    void saveOnQuit();
};

void TestBll::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The working folder changes before any file is created, so config.ini, User.ini,
    // calibration.xlsx and every saved workbook land in the temporary folder.
    QVERIFY(QDir::setCurrent(m_dir.path()));

    QFile config(QStringLiteral("config.ini"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // The heat FPS is not a number on purpose: chartTimersKeepValidIntervals relies on this value
    // being rejected, and the line section turns table calibration on.
    config.write("[LineChart]\nCalibration=true\nFPS=10\n[HeatChart]\nFPS=abc\n");
    config.close();

    if (!zirIsInnerEdition()) {
        // A product of the other edition stored: nothing is chosen and nothing written back.
        setUserSetting(QStringLiteral("CurrentDevice"), QStringLiteral("KXM4417-587"));
        setUserSetting(QStringLiteral("CurrentChart"), Heat);
    }

    // Segments (100, 200] k 2 b 10, then a row with k 0, then (300, 400] k 0.5 b 0.
    ZirWorkbook table(QStringLiteral("calibration.xlsx"));
    // The layer applies a segment as (x - b) / k. In linePacing, 150 in the first segment gives
    // (150 - 10) / 2 = 70, and 350 in the third gives (350 - 0) / 0.5 = 700.
    const QVector<QVector<double>> rows = {{100, 200, 2, 10}, {200, 250, 0, 5}, {300, 400, 0.5, 0}};
    // Row 1 holds a header text, so the segments start on row 2 and columns 1 to 4 hold lower
    // bound, upper bound, k and b.
    table.write(1, 1, QStringLiteral("lo"));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 4; ++c)
            table.write(r + 2, c + 1, rows[r][c]);
    QVERIFY(table.save());

    // The configuration is loaded after every file exists and before the communication thread and
    // the layer start.
    QVERIFY(loadConfig(QStringLiteral("./config.ini")));
    startCommunicationThread();
    m_bll = ZirBll::instance();
    QVERIFY(m_bll);
    // Saved workbooks go to a result folder inside the temporary directory. The folder is given
    // with a trailing slash.
    m_bll->saveWorker()->setResultFolder(m_dir.filePath(QStringLiteral("result")) + QLatin1Char('/'));

    m_startDevice = m_bll->getCurrentDevice();
    m_startChart = m_bll->getCurrentChart();
    m_startStoredDevice = userSetting(QStringLiteral("CurrentDevice"));
    m_startStoredChart = userSetting(QStringLiteral("CurrentChart"));
}

void TestBll::init()
{
    // Each test starts from the same chart settings: 10 FPS for all three charts, the full 0 to
    // 65535 range, no table calibration and no saving. Tests that need otherwise change them after
    // this point.
    setLineChartFPS(10);
    setHistChartFPS(10);
    setHeatChartFPS(10);
    setLineChartMaxValue(65535);
    setLineChartMinValue(0);
    setLineChartCalibration(false);
    setLineChartDataSaveStrategy(0);
    setLineChartDataIdx(3);
    setHistChartDataSave(false);
    // A fresh simulated module per test function and data row, started before any test opens its
    // port.
    m_sim.reset(new ZirSimModule);
    QVERIFY(m_sim->start());
}

void TestBll::cleanup()
{
    // savedLineTicksKeepOrderAndTime lowers the sheet row limit, and restoring it here keeps later
    // workbooks whole.
    m_bll->saveWorker()->setSheetRowLimit(ZirWorkbook::MaxRows);
    // Silence and duplicate replies are switched off before the stop, so the stop request gets one
    // ordinary answer.
    m_sim->setSilent(false);
    m_sim->setDuplicateReplies(false);
    if (m_bll->isPortOpen()) {
        // The zero-byte reply is scripted again for command 0x02. openSerial sends this command
        // (see connectSequence), and firmwareUpdateRefusals counts it as the stream's stop.
        m_sim->setReply(m_bll->getDeviceAddress(), 0x02, QByteArray(1, '\0'));
        m_bll->stopStream(true);
        m_bll->closeSerial();
    }
    // The module is destroyed only after the port has been closed.
    m_sim.reset();
}

bool TestBll::connectProduct(const QString &product, const QString &chart)
{
    // The return values are not used, because setCurrentDevice reports false when the product is
    // already chosen. The check below reads the current device instead.
    m_bll->setCurrentDevice(product);
    m_bll->setCurrentChart(chart);
    if (m_bll->getCurrentDevice() != product)
        return false;
    const quint8 address = m_bll->getDeviceAddress();
    m_sim->setReply(address, 0x02, QByteArray(1, '\0'));
    // The version answer is "V1.0 ", the product name and two zero bytes. connectSequence shows
    // that trailing zeros are dropped from the reported version.
    m_sim->setReply(address, 0x0A, QByteArray("V1.0 ") + product.toLatin1() + QByteArray(2, '\0'));
    if (!m_bll->openSerial(m_sim->portName(), 3000000))
        return false;
    // queryVersion waits for the answer, so isConnected is settled when it returns. The request
    // log is cleared afterwards, so each test sees only its own requests.
    m_bll->queryVersion();
    m_sim->clearRequests();
    return m_bll->isConnected();
}

// ---- core

void TestBll::userSettingsAtStart()
{
    if (zirIsInnerEdition()) {
        // First start without User.ini: the defaults, written back.
        QCOMPARE(m_startDevice, QStringLiteral("KXS1307M"));
        QCOMPARE(m_startChart, Line);
        QCOMPARE(m_startStoredDevice, QStringLiteral("KXS1307M"));
        QCOMPARE(m_startStoredChart, Line);
    } else {
        // The public edition, with a stored product it lacks, chooses no device and keeps the
        // stored heat chart.
        QCOMPARE(m_startDevice, QString());
        QCOMPARE(m_startChart, Heat);
        QCOMPARE(m_startStoredDevice, QStringLiteral("KXM4417-587"));
    }
    // No such port exists any more: the first available one, or none.
    QCOMPARE(m_bll->getCurrentSerial(), ZirBll::getSerialPortList().value(0));
}

void TestBll::userSettingsPersist()
{
    // Starts from a different product, so the change to LQR8843 below is a real change and returns
    // true.
    m_bll->setCurrentDevice(QStringLiteral("KXS1307M"));
    QVERIFY(m_bll->setCurrentDevice(QStringLiteral("LQR8843")));
    QCOMPARE(userSetting(QStringLiteral("CurrentDevice")), QStringLiteral("LQR8843"));
    // A repeat of the current product and an unknown name both return false and leave the current
    // and stored values as they were.
    QVERIFY(!m_bll->setCurrentDevice(QStringLiteral("LQR8843")));
    QVERIFY(!m_bll->setCurrentDevice(QStringLiteral("NoSuchModule")));
    QCOMPARE(m_bll->getCurrentDevice(), QStringLiteral("LQR8843"));
    QCOMPARE(userSetting(QStringLiteral("CurrentDevice")), QStringLiteral("LQR8843"));

    // Charts follow the same rule: true and stored on a change, false on a repeat.
    QVERIFY(m_bll->setCurrentChart(Hist));
    QVERIFY(!m_bll->setCurrentChart(Hist));
    QCOMPARE(userSetting(QStringLiteral("CurrentChart")), Hist);
    QVERIFY(m_bll->setCurrentChart(Line));
    QCOMPARE(userSetting(QStringLiteral("CurrentChart")), Line);
}

void TestBll::productTable_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("registerType");
    QTest::addColumn<QStringList>("innerCharts");
    QTest::addColumn<QStringList>("publicCharts"); // empty when the public edition lacks the product

    // Columns: the product string, its device address, its register-type number and the chart
    // lists of the two editions.
    QTest::newRow("LQR8843") << "LQR8843" << 2 << 2 << QStringList{Line, Hist} << QStringList{Line, Hist};
    QTest::newRow("KXS1304M") << "KXS1304M" << 3 << 1 << QStringList{Line, Hist, Heat, Angle}
                              << QStringList{Line, Hist, Angle};
    QTest::newRow("KXS1307M") << "KXS1307M" << 3 << 1 << QStringList{Line, Hist, Heat} << QStringList{Line, Hist};
    QTest::newRow("KXS1312M") << "KXS1312M" << 3 << 1 << QStringList{Line, Hist, Heat} << QStringList{Line, Hist};
    QTest::newRow("KXS1332M") << "KXS1332M" << 4 << 0 << QStringList{Line, Hist, Heat}
                              << QStringList{Line, Hist, Heat};
    QTest::newRow("KXM4417G_DLL") << "KXM4417G_DLL" << 6 << 4 << QStringList{Line, Hist, Heat} << QStringList();
    QTest::newRow("KXM4417G_NVRA") << "KXM4417G_NVRA" << 7 << 5 << QStringList{Line, Hist, Heat} << QStringList();
    QTest::newRow("KXM4417-587") << "KXM4417-587" << 4 << 6 << QStringList{Line, Hist, Heat} << QStringList();
}

void TestBll::productTable()
{
    QFETCH(QString, product);
    QFETCH(int, address);
    QFETCH(int, registerType);
    QFETCH(QStringList, innerCharts);
    QFETCH(QStringList, publicCharts);

    // Starting from LQR8843 makes setCurrentDevice return true for each offered product except the
    // LQR8843 row, which repeats the current choice.
    m_bll->setCurrentDevice(QStringLiteral("LQR8843"));
    const bool offered = zirIsInnerEdition() || !publicCharts.isEmpty();
    QCOMPARE(m_bll->setCurrentDevice(product), offered && product != QLatin1String("LQR8843"));
    // A product the public edition lacks is refused: the device stays LQR8843 and the device list
    // does not show it.
    if (!offered) {
        QCOMPARE(m_bll->getCurrentDevice(), QStringLiteral("LQR8843"));
        QVERIFY(!m_bll->getDeviceList().contains(product));
        return;
    }
    QCOMPARE(m_bll->getCurrentDevice(), product);
    QCOMPARE(int(m_bll->getDeviceAddress()), address);
    QCOMPARE(int(m_bll->getRegisterType()), registerType);
    QCOMPARE(m_bll->getChartTypeList(), zirIsInnerEdition() ? innerCharts : publicCharts);
}

void TestBll::lists()
{
    const QStringList inner = {"KXM4417-587", "KXM4417G_DLL", "KXM4417G_NVRA", "KXS1304M",
                               "KXS1307M",    "KXS1312M",     "KXS1332M",      "LQR8843"};
    const QStringList pub = {"KXS1304M", "KXS1307M", "KXS1312M", "KXS1332M", "LQR8843"};
    // The device list is compared in order: sorted by name in both editions, with the inner-only
    // products absent from the public one.
    QCOMPARE(m_bll->getDeviceList(), zirIsInnerEdition() ? inner : pub);
    QCOMPARE(ZirBll::getSoftwareVersion(), zirIsInnerEdition() ? QStringLiteral("ZirvaneIC Viewer InnerVersion")
                                                               : QStringLiteral("ZirvaneIC Viewer V2.2.5"));
    // The baud-rate list is checked by position: 19 entries, the same 921600 text at index 0 and
    // index 15, 43000 at index 7 and 3000000 last.
    const QStringList rates = ZirBll::getBaudRateList();
    QCOMPARE(rates.size(), 19);
    QCOMPARE(rates.at(0), QStringLiteral("921600"));
    QCOMPARE(rates.at(15), QStringLiteral("921600"));
    QCOMPARE(rates.at(7), QStringLiteral("43000"));
    QCOMPARE(rates.last(), QStringLiteral("3000000"));
}

void TestBll::chartInterval_data()
{
    // Intervals come from integer division of 1000 by the FPS: 1000 / 3 = 333 and 1000 / 300 = 3.
    // FPS 125 and 250 get one less, 7 and 3 instead of 8 and 4. Any FPS below 1 or above 300 gives
    // -1.
    QTest::addColumn<int>("fps");
    QTest::addColumn<int>("ms");
    QTest::newRow("1") << 1 << 1000;
    QTest::newRow("3") << 3 << 333;
    QTest::newRow("10") << 10 << 100;
    QTest::newRow("125") << 125 << 7;
    QTest::newRow("250") << 250 << 3;
    QTest::newRow("300") << 300 << 3;
    QTest::newRow("0") << 0 << -1;
    QTest::newRow("301") << 301 << -1;
    QTest::newRow("-10") << -10 << -1;
}

void TestBll::chartInterval()
{
    QFETCH(int, fps);
    QFETCH(int, ms);
    QCOMPARE(ZirBll::chartIntervalMs(fps), ms);
    // The loop checks the same rule for every FPS from 1 to 300, not only the listed rows.
    for (int f = 1; f <= 300; ++f) {
        const int expected = (f == 125 || f == 250) ? 1000 / f - 1 : 1000 / f;
        QCOMPARE(ZirBll::chartIntervalMs(f), expected);
    }
}

void TestBll::chartTimersKeepValidIntervals()
{
    QVERIFY(connectProduct(QStringLiteral("KXS1307M"), Heat));
    // The first heat start: "abc" from config.ini and no interval before it give the default FPS.
    QCOMPARE(m_bll->getHeatChartInterval(), 0);
    // init set the heat FPS to 10, so the unparsable text from config.ini is written back before
    // the first start.
    configIni().setValue("HeatChart", "FPS", "abc");
    QVERIFY(m_bll->startStream());
    QCOMPARE(m_bll->getHeatChartInterval(), 100);
    QVERIFY(m_bll->isHeatTimerActive());

    // The first histogram and line settings: an FPS of 0 or out of range with no interval before.
    setHistChartFPS(0);
    // An FPS of 0 for the histogram, or 500 for the line chart, with no earlier interval falls
    // back to 100 ms, the 10 FPS default.
    m_bll->initHisSettings();
    QCOMPARE(m_bll->getHisChartInterval(), 100);
    setLineChartFPS(500);
    m_bll->initLineSettings();
    QCOMPARE(m_bll->getLineChartInterval(), 100);

    const struct
    {
        int fps;
        int ms;
    } steps[] = {{125, 7}, {0, 7}, {400, 7}, {-1, 7}, {250, 3}, {10, 100}};
    for (const auto &step : steps) {
        setHeatChartFPS(step.fps);
        setHistChartFPS(step.fps);
        setLineChartFPS(step.fps);
        m_bll->initHeatSettings();
        m_bll->initHisSettings();
        m_bll->initLineSettings();
        QCOMPARE(m_bll->getHeatChartInterval(), step.ms);
        QCOMPARE(m_bll->getHisChartInterval(), step.ms);
        QCOMPARE(m_bll->getLineChartInterval(), step.ms);
    }
    // Stopping ends the heat timer that the start armed.
    m_bll->stopStream();
    QVERIFY(!m_bll->isHeatTimerActive());
}

void TestBll::connectSequence()
{
    m_bll->setCurrentDevice(QStringLiteral("KXS1307M"));
    m_bll->setCurrentChart(Line);
    // Address 3 is the KXS1307M's address in productTable. The two zero bytes after the version
    // text are dropped from the reported version.
    m_sim->setReply(3, 0x02, QByteArray(1, '\0'));
    m_sim->setReply(3, 0x0A, QByteArray("V1.2\0\0", 6));
    QSignalSpy versions(m_bll, &ZirBll::sigGetVersion);

    // Opening sends exactly one request. A port that has opened does not yet count as connected.
    QVERIFY(m_bll->openSerial(m_sim->portName(), 921600));
    QVERIFY(m_bll->isPortOpen());
    QVERIFY(!m_bll->isConnected());
    QCOMPARE(m_bll->getCurrentSerial(), m_sim->portName());
    QCOMPARE(m_sim->requests().size(), 1);
    QCOMPARE(m_sim->requests().at(0).raw, hex("a5032002000000466e"));

    // The version signal is emitted within queryVersion, so the spy counts it as soon as the call
    // returns. Only then is the port stored as CurrentSerial in User.ini.
    m_bll->queryVersion();
    QCOMPARE(m_sim->requests().size(), 2);
    QCOMPARE(m_sim->requests().at(1).raw, hex("a503200a000000266c"));
    QCOMPARE(versions.count(), 1);
    QCOMPARE(versions.at(0).at(0).toString(), QStringLiteral("V1.2"));
    QVERIFY(m_bll->isConnected());
    QCOMPARE(m_bll->getFirmwareVersion(), QStringLiteral("V1.2"));
    QCOMPARE(userSetting(QStringLiteral("CurrentSerial")), m_sim->portName());

    // Closing clears both the connected state and the firmware version.
    QVERIFY(m_bll->closeSerial());
    QVERIFY(!m_bll->isConnected());
    QVERIFY(m_bll->getFirmwareVersion().isEmpty());

    // A port that does not open sends nothing.
    QVERIFY(!m_bll->openSerial(m_dir.filePath(QStringLiteral("no-such-port")), 921600));
    QVERIFY(!m_bll->isPortOpen());
}

void TestBll::versionTimeoutAndLateAnswer()
{
    m_bll->setCurrentDevice(QStringLiteral("KXS1307M"));
    // No reply is scripted for the version command, so queryVersion waits out its timeout and
    // reports one acknowledgement error.
    m_sim->setReply(3, 0x02, QByteArray(1, '\0'));
    QVERIFY(m_bll->openSerial(m_sim->portName(), 921600));
    // A marker written after the port opened; a late answer that stored the port would replace it.
    setUserSetting(QStringLiteral("CurrentSerial"), QStringLiteral("before"));

    QSignalSpy versions(m_bll, &ZirBll::sigGetVersion);
    QSignalSpy timeouts(m_bll, &ZirBll::sigQueryVersionCmdAckError);
    m_bll->queryVersion();
    QCOMPARE(timeouts.count(), 1);
    QVERIFY(!m_bll->isConnected());

    // The late answer reaches the business layer (its queued call is ahead of this receiver's) and changes
    // nothing: no version, no re-emission that would start a stream, User.ini untouched.
    int arrived = 0;
    QObject receiver;
    connect(ZirCommunicationThread::instance(), &ZirCommunicationThread::sigGetVersion, &receiver,
            [&arrived]() { ++arrived; }, Qt::QueuedConnection);
    m_sim->sendRaw(zirsim::frame(3, 0x0A, "V9.9"));
    QTRY_COMPARE_WITH_TIMEOUT(arrived, 1, StreamWaitMs);
    QCOMPARE(versions.count(), 0);
    QVERIFY(m_bll->getFirmwareVersion().isEmpty());
    QVERIFY(!m_bll->isConnected());
    QCOMPARE(userSetting(QStringLiteral("CurrentSerial")), QStringLiteral("before"));
}

void TestBll::slowAnswerHandlingIsNoTimeout()
{
    m_bll->setCurrentDevice(QStringLiteral("KXS1307M"));
    m_sim->setReply(3, 0x02, QByteArray(1, '\0'));
    // The answer here has a single trailing zero byte.
    m_sim->setReply(3, 0x0A, QByteArray("V1.2\0", 5));
    QVERIFY(m_bll->openSerial(m_sim->portName(), 921600));

    // The window's handling of the answer (a message box left open, a slow stream start) runs inside the
    // version wait and outlasts its 2000 ms: the answered query must not time out afterwards.
    QSignalSpy timeouts(m_bll, &ZirBll::sigQueryVersionCmdAckError);
    QObject receiver;
    // The slot runs inside queryVersion's wait, as the window's handler would, and blocks there
    // for 2300 ms.
    connect(m_bll, &ZirBll::sigGetVersion, &receiver, [] { delayMs(2300); });
    m_bll->queryVersion();
    QCOMPARE(timeouts.count(), 0);
    QVERIFY(m_bll->isConnected());
    QVERIFY(m_bll->closeSerial());
}

// ---- streams and pacing

void TestBll::linePacing_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<float>("k");
    QTest::addColumn<float>("b");
    QTest::addColumn<bool>("table");
    QTest::addColumn<double>("maxValue");
    QTest::addColumn<double>("minValue");
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<double>("expected");

    // Each row feeds its values, fires one tick and expects the tick's value. 65535 marks no
    // sample and is left out: 10, 20, 30 and 40 give 25. Ten values are sorted and two trimmed at
    // each end, leaving 3 to 8 with mean 5.5. The module's K 2 and B 10 give (110 - 10) / 2 = 50.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const QString k7 = QStringLiteral("KXS1307M");
    QTest::newRow("65535 dropped, four values kept") << k7 << 1.f << 0.f << false << 65535.0 << 0.0
                                                     << QVector<double>{10, 20, 30, 40, 65535} << 25.0;
    QTest::newRow("ten values, two trimmed at each end")
        << k7 << 1.f << 0.f << false << 65535.0 << 0.0 << QVector<double>{3, 1, 10, 2, 9, 4, 8, 5, 7, 6} << 5.5;
    QTest::newRow("module K and B") << k7 << 2.f << 10.f << false << 65535.0 << 0.0 << QVector<double>{110} << 50.0;
    QTest::newRow("K zero leaves the value") << k7 << 0.f << 5.f << false << 65535.0 << 0.0
                                             << QVector<double>{110} << 110.0;
    // The configured K and B replace a NaN module K. With the configuration's K 1 and B 0, as
    // boardInformation reads them, 110 stays 110.
    QTest::newRow("K not a number: configured K and B")
        << k7 << nan << 7.f << false << 65535.0 << 0.0 << QVector<double>{110} << 110.0;
    // A module's K or B that is no finite number (K NaN aside) calibrates nothing: scaled, the value would
    // be 0, an infinity clamped into the range, or no number at all.
    const float inf = std::numeric_limits<float>::infinity();
    QTest::newRow("K infinite leaves the value") << k7 << inf << 0.f << false << 65535.0 << 0.0
                                                 << QVector<double>{110} << 110.0;
    QTest::newRow("K minus infinity leaves the value") << k7 << -inf << 0.f << false << 65535.0 << -100.0
                                                       << QVector<double>{110} << 110.0;
    QTest::newRow("B infinite leaves the value") << k7 << 2.f << inf << false << 65535.0 << 0.0
                                                 << QVector<double>{110} << 110.0;
    QTest::newRow("B not a number leaves the value") << k7 << 2.f << nan << false << 65535.0 << 0.0
                                                     << QVector<double>{110} << 110.0;
    QTest::newRow("KXS1312M ignores the module's K and B")
        << "KXS1312M" << 2.f << 10.f << false << 65535.0 << 0.0 << QVector<double>{110} << 110.0;
    // With the table switched on, the table takes over from the module's K and B. 150 lies in
    // (100, 200] with k 2 b 10, so (150 - 10) / 2 = 70. 200 on the upper bound gives (200 - 10) /
    // 2 = 95.
    QTest::newRow("table segment") << k7 << 2.f << 10.f << true << 65535.0 << 0.0 << QVector<double>{150} << 70.0;
    QTest::newRow("table upper bound") << k7 << 1.f << 0.f << true << 65535.0 << 0.0 << QVector<double>{200}
                                       << 95.0;
    // 100 is outside (100, 200] and no other segment holds it, so it passes unchanged, and the
    // module's K and B are not applied either.
    QTest::newRow("table lower bound excluded")
        << k7 << 2.f << 10.f << true << 65535.0 << 0.0 << QVector<double>{100} << 100.0;
    // 350 skips the k 0 row and falls in (300, 400] with k 0.5 b 0: 350 / 0.5 = 700.
    QTest::newRow("table row after a k 0 row") << k7 << 1.f << 0.f << true << 65535.0 << 0.0
                                               << QVector<double>{350} << 700.0;
    // The maximum clamps first and the minimum after it. With a minimum of 80 above the maximum of
    // 50, 110 becomes 50 and then 80.
    QTest::newRow("clamped to the maximum") << k7 << 1.f << 0.f << false << 50.0 << 0.0 << QVector<double>{110}
                                            << 50.0;
    QTest::newRow("minimum above maximum") << k7 << 1.f << 0.f << false << 50.0 << 80.0 << QVector<double>{110}
                                           << 80.0;
    // A tick with no valid sample reports 65535, untouched by K, B, the table or the clamp, even
    // with the crossed range of this row.
    QTest::newRow("no valid sample stays 65535")
        << k7 << 2.f << 10.f << false << 50.0 << 80.0 << QVector<double>{65535, 65535} << 65535.0;
    QTest::newRow("no valid sample through the table")
        << k7 << 1.f << 0.f << true << 65535.0 << 0.0 << QVector<double>{65535} << 65535.0;
    // The LQR8843 rows go through that product's own record type; three samples of 3200 give 100.
    QTest::newRow("LQR8843 scaled") << "LQR8843" << 1.f << 0.f << false << 65535.0 << 0.0
                                    << QVector<double>{3200, 3200, 3200} << 100.0;
    QTest::newRow("LQR8843 no valid sample") << "LQR8843" << 1.f << 0.f << false << 65535.0 << 0.0
                                             << QVector<double>{65535} << 65535.0;
}

void TestBll::feedLine(const QString &product, const QVector<double> &values)
{
    for (double v : values) {
        if (product == QLatin1String("LQR8843")) {
            ZirLqr8843LineData d;
            d.init8843LineData(zirsim::lqr8843LinePayload(quint16(v)));
            m_bll->slotGet8843LineData(d);
        } else {
            m_bll->slotGetLineData(lineRecord(quint16(v)));
        }
    }
}

void TestBll::linePacing()
{
    QFETCH(QString, product);
    QFETCH(float, k);
    QFETCH(float, b);
    QFETCH(bool, table);
    QFETCH(double, maxValue);
    QFETCH(double, minValue);
    QFETCH(QVector<double>, values);
    QFETCH(double, expected);

    // The board-information reply at address 3 supplies the module's K and B. Every setting is
    // applied before the stream starts.
    QVERIFY(connectProduct(product, Line));
    m_sim->setReply(3, 0x06, boardInfoBlock(k, b));
    setLineChartCalibration(table);
    setLineChartMaxValue(maxValue);
    setLineChartMinValue(minValue);
    setLineChartFPS(1); // the tick below is the only one
    QSignalSpy lines(m_bll, &ZirBll::sigGetLineData);
    QVERIFY(m_bll->startStream());

    feedLine(product, values);
    // The tick is fired directly, so all values fed just before fall into it.
    m_bll->slotLineChartTimeout();
    QCOMPARE(lines.count(), 1);
    QCOMPARE(lines.at(0).at(0).toDouble(), expected);
    // The tick used every value: the next one has nothing.
    m_bll->slotLineChartTimeout();
    QCOMPARE(lines.count(), 1);
}

// A k or b cell that reads as no finite number ("nan", "inf") is a row without a slope, like k 0: it would
// turn every distance of its segment into no number at all.
void TestBll::calibrationTableSkipsNonNumbers()
{
    setLineChartCalibration(true);
    const QString path = m_dir.filePath(QStringLiteral("calibration-nan.xlsx"));
    ZirWorkbook table(path);
    table.write(1, 1, QStringLiteral("lo"));
    // All four rows cover (100, 200]. The first three have a k or b that is no finite number and
    // are dropped, leaving only k 4 b 10.
    const QVector<QVariantList> rows = {{100, 200, QStringLiteral("nan"), 0},
                                        {100, 200, 2, QStringLiteral("inf")},
                                        {100, 200, QStringLiteral("-inf"), 0},
                                        {100, 200, 4, 10}};
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 4; ++c)
            table.write(r + 2, c + 1, rows[r][c]);
    QVERIFY(table.save());

    ZirLineChartCalibration calibration;
    QVERIFY(calibration.Init(path));
    QCOMPARE(calibration.segments().size(), 1);
    double x = 150;
    // calibrate changes x in place and returns true when a segment holds it: (150 - 10) / 4 = 35.
    QVERIFY(calibration.calibrate(x));
    QCOMPARE(x, 35.0);
}

void TestBll::lineStreamAndSaving()
{
    QVERIFY(connectProduct(QStringLiteral("KXS1307M"), Line));
    m_sim->setReply(3, 0x06, boardInfoBlock(1.f, 0.f));
    // The module repeats one line frame of distance 500, at 200 frames a second.
    m_sim->scriptStream(3, 0x01, {zirsim::frame(3, 0x01, zirsim::linePayload(500))}, 200);
    // Save strategy 1 produces the DistData and FullData sheets checked below.
    setLineChartDataSaveStrategy(1);
    QSignalSpy lines(m_bll, &ZirBll::sigGetLineData);
    QVERIFY(m_bll->startStream());
    // The start fetches the board information once, before the start command.
    QCOMPARE(requestsWith(*m_sim, 0x06).size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(requestsWith(*m_sim, 0x01).size(), 1, StreamWaitMs);
    // Only the first seven bytes of the start request are compared.
    QCOMPARE(requestsWith(*m_sim, 0x01).at(0).raw.left(7), hex("a5032001000000"));
    QTRY_VERIFY_WITH_TIMEOUT(lines.count() >= 3, StreamWaitMs);
    QCOMPARE(lines.last().at(0).toDouble(), 500.0);
    // A blocking stop, so the workbook is saved when the call returns and lastSavedFileName names
    // it.
    m_bll->stopStream(true);
    QVERIFY(!m_bll->isLineTimerActive());

    const QString file = m_bll->saveWorker()->lastSavedFileName();
    QVERIFY2(file.endsWith(QStringLiteral("_LineData.xlsx")), qPrintable(file));
    // The file name begins with the port's file name and an underscore.
    QVERIFY(QFileInfo(file).fileName().startsWith(QFileInfo(m_sim->portName()).fileName() + QLatin1Char('_')));
    const ZirXlsxContent content = readWorkbook(file);
    QCOMPARE(content.sheets.size(), 2);
    const ZirXlsxSheet &dist = content.sheets.at(0);
    const ZirXlsxSheet &full = content.sheets.at(1);
    QCOMPARE(dist.name, QStringLiteral("DistData"));
    QCOMPARE(full.name, QStringLiteral("FullData"));
    QCOMPARE(cell(dist, 1, 1).toString(), QStringLiteral("时间"));
    QCOMPARE(cell(dist, 1, 2).toString(), QStringLiteral("RawData"));
    QCOMPARE(cell(dist, 2, 2).toDouble(), 500.0);
    QCOMPARE(cell(full, 1, 8).toString(), QStringLiteral("Data6"));
    // A full-data row holds the seven values of one line record, sunPeakPos first.
    QCOMPARE(cell(full, 2, 2).toDouble(), 1.0);
    QCOMPARE(cell(full, 2, 5).toDouble(), 500.0);
    // At most ten full-data rows a tick, however many records came in it.
    int fullRows = 0;
    for (int r = 2; cell(full, r, 1).isValid(); ++r)
        ++fullRows;
    int ticks = 0;
    for (int r = 2; cell(dist, r, 1).isValid(); ++r)
        ++ticks;
    // The bound of ten full-data rows per tick is measured against the number of ticks in the
    // DistData sheet.
    QVERIFY(ticks >= 1);
    QVERIFY(fullRows <= 10 * ticks);
}

void TestBll::savedLineTicksKeepOrderAndTime_data()
{
    // end names how the recording ends; sheetRows is the worker's row limit, header row included.
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("sheetRows");
    QTest::newRow("stop") << "stop" << int(ZirWorkbook::MaxRows);
    QTest::newRow("stop, queued save") << "stop queued" << int(ZirWorkbook::MaxRows);
    QTest::newRow("port closed") << "close" << int(ZirWorkbook::MaxRows);
    QTest::newRow("saving switched off") << "saving off" << int(ZirWorkbook::MaxRows);
    QTest::newRow("ticks stop") << "idle" << int(ZirWorkbook::MaxRows);
    QTest::newRow("workbooks roll over") << "stop" << 14;  // 13 ticks a workbook
}

// Line ticks a few milliseconds apart reach the workbook in order, each row with the time of its own tick,
// none lost however the recording ends, also across workbooks.
void TestBll::savedLineTicksKeepOrderAndTime()
{
    QFETCH(QString, end);
    QFETCH(int, sheetRows);
    QVERIFY(connectProduct(QStringLiteral("KXS1307M"), Line));
    m_sim->setReply(3, 0x06, boardInfoBlock(1.f, 0.f));
    // Save strategy 2 writes one row per tick, the same strategy saveOnQuit uses.
    setLineChartDataSaveStrategy(2);
    setLineChartFPS(1); // only the ticks below carry values
    ZirDataSaveWorker *worker = m_bll->saveWorker();
    worker->setSheetRowLimit(sheetRows);
    // Earlier tests leave files in the shared result folder. Listing them first lets only the new
    // workbooks be read.
    const QDir results(worker->resultFolder());
    const QStringList before = results.entryList(QDir::Files);
    QVERIFY(m_bll->startStream());

    const int ticks = 30;
    QVector<QPair<QTime, QTime>> tickTimes;
    // Each tick's call is bracketed by two clock readings, and the saved row time must fall
    // between them.
    for (int i = 0; i < ticks; ++i) {
        feedLine(QStringLiteral("KXS1307M"), {double(100 + i)});
        const QTime from = QTime::currentTime();
        m_bll->slotLineChartTimeout();
        tickTimes.append({from, QTime::currentTime()});
        // The pause keeps consecutive ticks a few milliseconds apart.
        QThread::msleep(2);
    }

    // Five endings: a blocking stop, a queued stop, closing the port, switching saving off, or
    // leaving the timer idle for a second.
    if (end == QLatin1String("stop")) {
        m_bll->stopStream(true);
    } else if (end == QLatin1String("stop queued")) {
        m_bll->stopStream(false);
    } else if (end == QLatin1String("close")) {
        QVERIFY(m_bll->closeSerial());
    } else if (end == QLatin1String("saving off")) {
        setLineChartDataSaveStrategy(0);
        m_bll->initLineSettings();
    } else {
        QTest::qWait(1000); // many times the wait of a batch after the last tick
    }
    worker->saveOpenWorkbookBlocking(); // straight to the worker: only what reached it is saved
    // The chart timers are stopped directly, because the saving-off and idle endings leave the
    // stream running.
    m_bll->stopChartTimers();
    // QTime holds no date, so a run across midnight cannot be ordered and the test is skipped.
    if (tickTimes.last().second < tickTimes.first().first)
        QSKIP("midnight passed while ticking");

    struct Row
    {
        QTime time;
        double distance = 0;
        QTime fullTime;
        double fullDistance = 0;
    };
    // One list of rows per new workbook. Both sheets are read side by side: DistData's time and
    // value, with FullData's time and its fifth column.
    QVector<QVector<Row>> workbooks;
    for (const QString &name : results.entryList(QDir::Files)) {
        if (before.contains(name))
            continue;
        const ZirXlsxContent content = readWorkbook(results.filePath(name));
        QCOMPARE(content.sheets.size(), 2);
        QVector<Row> rows;
        for (int r = 2; cell(content.sheets.at(0), r, 1).isValid(); ++r) {
            const auto timeAt = [&](int sheet) {
                return QTime::fromString(cell(content.sheets.at(sheet), r, 1).toString(),
                                         QStringLiteral("hh:mm:ss.zzz"));
            };
            rows.append({timeAt(0), cell(content.sheets.at(0), r, 2).toDouble(), timeAt(1),
                         cell(content.sheets.at(1), r, 5).toDouble()});
        }
        workbooks.append(rows);
    }
    // Directory order goes by name, so the workbooks are ordered by the time of their first row
    // before the rows are joined.
    std::sort(workbooks.begin(), workbooks.end(), [](const QVector<Row> &a, const QVector<Row> &b) {
        return a.value(0).time < b.value(0).time;
    });
    QVector<Row> rows;
    for (const QVector<Row> &w : qAsConst(workbooks))
        rows += w;
    // One row per workbook is the header, so a limit of 14 fits 13 ticks. 30 ticks then need (30 +
    // 12) / 13 = 3 workbooks; with MaxRows all 30 fit in one.
    const int ticksPerWorkbook = sheetRows - 1;
    QCOMPARE(workbooks.size(), (ticks + ticksPerWorkbook - 1) / ticksPerWorkbook);
    QCOMPARE(rows.size(), ticks);
    for (int i = 0; i < ticks; ++i) {
        const Row &row = rows.at(i);
        const QString where = QStringLiteral("tick %1 at %2: %3 (%4 .. %5)")
                                  .arg(i)
                                  .arg(row.distance)
                                  .arg(row.time.toString(QStringLiteral("hh:mm:ss.zzz")),
                                       tickTimes.at(i).first.toString(QStringLiteral("hh:mm:ss.zzz")),
                                       tickTimes.at(i).second.toString(QStringLiteral("hh:mm:ss.zzz")));
        // Tick i was fed 100 + i, so the value shows the order and that no tick was lost or
        // repeated.
        QVERIFY2(row.distance == 100 + i && row.fullDistance == 100 + i, qPrintable(where));
        QVERIFY2(row.time.isValid() && tickTimes.at(i).first <= row.time && row.time <= tickTimes.at(i).second,
                 qPrintable(where));
        // The FullData row carries the same time as its DistData row.
        QVERIFY2(row.fullTime == row.time, qPrintable(where));
    }
}

// Line records that reach the business layer in one late batch give one tick per interval they were
// received in, each the mean of its own interval's values and timed at that interval's end.
void TestBll::lineBatchTicksPerReceiveInterval()
{
    QVERIFY(connectProduct(QStringLiteral("KXS1307M"), Line));
    m_sim->setReply(3, 0x06, boardInfoBlock(1.f, 0.f));
    // 100 FPS gives a 10 ms interval, so groups 30 ms apart fall into three different intervals.
    setLineChartFPS(100);
    QSignalSpy lines(m_bll, &ZirBll::sigGetLineData);
    QVERIFY(m_bll->startStream());
    // The pause lets the stream start and its timer run.
    QTest::qWait(150);
    // Receive times are placed in the past on the clock that stamps received records: the groups
    // sit at -100, -70 and -40 ms, all in intervals that have ended.
    const qint64 early = ZirReceivedAt::clockMs() - 100;
    QVector<ZirLineData> batch;
    // Three groups 30 ms (three intervals) apart; the records of a group share their receive time.
    for (const auto &group : {qMakePair(0, QVector<quint16>{100, 200}), qMakePair(30, QVector<quint16>{300}),
                              qMakePair(60, QVector<quint16>{400, 500, 600})}) {
        for (quint16 v : group.second) {
            ZirLineData record = lineRecord(v);
            record.setReceivedMs(early + group.first);
            batch << record;
        }
    }
    const qint64 wallNow = QDateTime::currentMSecsSinceEpoch();
    // The batch is emitted as the communication thread would emit it. The layer has handled it by
    // the time emit returns, so the spy is read at once.
    emit ZirCommunicationThread::instance()->sigGetLineDataBatch(batch);
    QCOMPARE(lines.count(), 3); // every interval has ended: all three tick at once
    // Means per interval: (100 + 200) / 2 = 150, then 300, then (400 + 500 + 600) / 3 = 500.
    QCOMPARE(lines.at(0).at(0).toDouble(), 150.0);
    QCOMPARE(lines.at(1).at(0).toDouble(), 300.0);
    QCOMPARE(lines.at(2).at(0).toDouble(), 500.0);
    const qint64 t0 = lines.at(0).at(1).toLongLong();
    // Tick times keep the 30 ms spacing of the receive times.
    QCOMPARE(lines.at(1).at(1).toLongLong() - t0, qint64(30));
    QCOMPARE(lines.at(2).at(1).toLongLong() - t0, qint64(60));
    // The first tick is stamped in wall-clock time at its interval's end, between 80 and 120 ms
    // before the batch was handed over.
    QVERIFY2(t0 > wallNow - 120 && t0 <= wallNow - 80, qPrintable(QString::number(wallNow - t0)));
    m_bll->stopStream();
}

void TestBll::stopShowsEveryEndedLineInterval_data()
{
    QTest::addColumn<int>("fps");
    // Intervals of 33, 10 and 3 ms.
    QTest::newRow("FPS 30") << 30;
    QTest::newRow("FPS 100") << 100;
    QTest::newRow("FPS 300") << 300;
}

// A line stream of 1000 frames a second stopped at random moments: every interval that brought records and
// had ended when the stop was asked for has its tick, shown and saved; none of an interval still open.
void TestBll::stopShowsEveryEndedLineInterval()
{
    QFETCH(int, fps);
    QVERIFY(connectProduct(QStringLiteral("KXS1307M"), Line));
    m_sim->setReply(3, 0x06, boardInfoBlock(1.f, 0.f));
    m_sim->scriptStream(3, 0x01, {zirsim::frame(3, 0x01, zirsim::linePayload(500))}, 1000);
    setLineChartFPS(fps);
    // Save strategy 1, so each stop leaves a workbook to compare with the ticks.
    setLineChartDataSaveStrategy(1);
    const int interval = ZirBll::chartIntervalMs(fps);

    QObject scope;
    QVector<qint64> received;
    // Every record the communication thread hands over is logged with its receive time, the input
    // the stop audit needs.
    connect(ZirCommunicationThread::instance(), &ZirCommunicationThread::sigGetLineDataBatch, &scope,
            [&received](const QVector<ZirLineData> &batch) {
                for (const ZirLineData &record : batch)
                    received << record.receivedMs();
            });
    QVector<qint64> tickTimes;
    // Tick times as the window receives them, in wall-clock milliseconds.
    connect(m_bll, &ZirBll::sigGetLineData, &scope, [&tickTimes](double, qint64 timeMs) { tickTimes << timeMs; });

    // Eight stops, each at a random point after at least two ticks have been shown.
    for (int stop = 0; stop < 8; ++stop) {
        received.clear();
        tickTimes.clear();
        const int sentBefore = m_sim->streamedFrames();
        QVERIFY(m_bll->startStream());
        QTRY_VERIFY_WITH_TIMEOUT(tickTimes.size() >= 2, StreamWaitMs);
        // Somewhere in an interval and in the communication thread's batch interval.
        const int delay = QRandomGenerator::global()->bounded(interval + ZirCommunicationThread::kLineBatchMs);
        QTest::qWait(delay);
        // The offset between wall time and the receive clock moves the wall-time tick stamps onto
        // the receive clock used for the audit.
        const qint64 wallMinusClock = zirticks::wallMinusClockMs();
        const qint64 stopMs = ZirReceivedAt::clockMs();
        m_bll->stopStream(true);
        const qint64 stoppedMs = ZirReceivedAt::clockMs();
        // The ticks are copied at the stop, so any tick arriving afterwards would break the
        // comparison below.
        const QVector<qint64> ticks = tickTimes;
        // Every frame the module sent has been received; nothing ticks after the stop.
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), m_sim->streamedFrames() - sentBefore, StreamWaitMs);
        QCOMPARE(tickTimes, ticks);

        QVector<qint64> tickEnds;
        for (qint64 t : ticks)
            tickEnds << t - wallMinusClock;
        // The audit judges everything on the receive clock, between the moment the stop was asked
        // for and the moment it returned.
        const zirticks::StopAudit audit = zirticks::auditStop(received, tickEnds, interval, stopMs, stoppedMs);
        const QString where = QStringLiteral("stop %1 after %2 ms: %3 of %4 ended intervals without a tick, "
                                             "%5 ticks of open intervals")
                                  .arg(stop)
                                  .arg(delay)
                                  .arg(audit.lost)
                                  .arg(audit.ended)
                                  .arg(audit.late);
        QVERIFY2(audit.ended >= 2, qPrintable(where));
        QVERIFY2(audit.lost == 0 && audit.late == 0, qPrintable(where));

        // The workbook has a row for each tick, with its time.
        const QString file = m_bll->saveWorker()->lastSavedFileName();
        QVERIFY2(file.endsWith(QStringLiteral("_LineData.xlsx")), qPrintable(file));
        const ZirXlsxContent content = readWorkbook(file);
        QVERIFY(!content.sheets.isEmpty());
        const ZirXlsxSheet &dist = content.sheets.at(0);
        QStringList rowTimes;
        for (int r = 2; cell(dist, r, 1).isValid(); ++r)
            rowTimes << cell(dist, r, 1).toString();
        QStringList expectedTimes;
        // Tick stamps formatted to milliseconds must equal the row times one for one, in the same
        // order.
        for (qint64 t : ticks)
            expectedTimes << QDateTime::fromMSecsSinceEpoch(t).toString(QStringLiteral("hh:mm:ss.zzz"));
        QCOMPARE(rowTimes, expectedTimes);
    }
}

void TestBll::stopShowsEndedHistogramAndHeatTicks_data()
{
    QTest::addColumn<QString>("chart");
    QTest::newRow("histogram") << Hist;
    QTest::newRow("heat map") << Heat;
}

// A histogram or heat map whose interval ends while the stop waits for the module's answer is shown, and a
// histogram saved, before the stream stops.
void TestBll::stopShowsEndedHistogramAndHeatTicks()
{
    QFETCH(QString, chart);
    QVERIFY(connectProduct(QStringLiteral("KXS1307M"), chart));
    setHistChartFPS(10);
    setHeatChartFPS(10);
    setHistChartDataSave(true);
    QSignalSpy histograms(m_bll, &ZirBll::sigGetHistogramData);
    QSignalSpy heat(m_bll, &ZirBll::sigGetHeatData);
    QVERIFY(m_bll->startStream());
    // Histograms start with command 0x07 and heat maps with 0x09. The wait ensures the start
    // request went out before a record is fed.
    QTRY_COMPARE_WITH_TIMEOUT(requestsWith(*m_sim, chart == Hist ? 0x07 : 0x09).size(), 1, StreamWaitMs);
    if (chart == Hist)
        m_bll->slotGetHistogramData(histogramRecord(100));
    else
        m_bll->slotGetHeatData(heatRecord(10));
    // A 200 ms delay on the module's answers, two 100 ms intervals, so the fed record's interval
    // ends inside the stop's wait.
    m_sim->setReplyDelay(2 * ZirBll::chartIntervalMs(10)); // the interval ends during the wait
    m_bll->stopStream(true);
    if (chart == Hist) {
        QCOMPARE(histograms.count(), 1);
        QCOMPARE(histograms.at(0).at(0).value<QVector<double>>(), expectedHistogram(100));
        const ZirXlsxContent content = readWorkbook(m_bll->saveWorker()->lastSavedFileName());
        QCOMPARE(content.sheets.size(), 1);
        // One saved row whose first value is the record's base, 100, and no second row.
        QCOMPARE(cell(content.sheets.at(0), 1, 1).toDouble(), 100.0);
        QVERIFY(!cell(content.sheets.at(0), 2, 1).isValid());
    } else {
        QCOMPARE(heat.count(), 1);
        QCOMPARE(heat.at(0).at(0).value<QVector<double>>().at(0), 10.0);
    }
    // The delay is reset, so cleanup's stop is answered at once.
    m_sim->setReplyDelay(0);
}

void TestBll::kxm4417LineStream()
{
    // KXS1332M is the product at address 4 in productTable.
    QVERIFY(connectProduct(QStringLiteral("KXS1332M"), Line));
    // K 1 and B 0 through the KXM4417-587 board information, then the 523-byte block for the line start.
    m_sim->setReply(4, 0x06, hex("3f80000000000000"));
    const BoardInfo587 kb = m_bll->get587BoardInfo();
    QCOMPARE(kb.k, 1.0f);
    QCOMPARE(kb.b, 0.0f);
    // The eight-byte reply is replaced by the 523-byte block, mode 9, for the rest of the test.
    m_sim->setReply(4, 0x06, kxm4417BoardBlock(9, 1.f, 0.f));

    m_bll->set4417LineDataCfg(1, 0x0800, 2); // mode 1: four values a frame, zone 2 shown
    // The line configuration is reached through a static accessor and is shared by every line
    // record, which is why the test resets it at the end.
    QCOMPARE(int(ZirKxs1332LineData::getLineDataCfg().count), 4);
    QCOMPARE(get4417LineChartZone(), 2);
    m_sim->scriptStream(4, 0x01, {zirsim::frame(4, 0x01, zirsim::kxm4417LinePayload({100, 200, 300, 400}, 4))},
                        100);
    QSignalSpy lines(m_bll, &ZirBll::sigGetLineData);
    QVERIFY(m_bll->startStream());
    QTRY_COMPARE_WITH_TIMEOUT(requestsWith(*m_sim, 0x01).size(), 1, StreamWaitMs);
    const QList<zirsim::Request> starts = requestsWith(*m_sim, 0x01);
    // The start payload is the mode byte followed by the second argument, high byte first: 01 08
    // 00.
    QCOMPARE(starts.at(0).payload, hex("010800"));
    QTRY_VERIFY_WITH_TIMEOUT(lines.count() >= 2, StreamWaitMs);
    QCOMPARE(lines.last().at(0).toDouble(), 300.5);
    m_bll->stopStream();
    // Resetting the static line configuration keeps four-value frames out of later tests.
    m_bll->resetLineDataCfg();
}

void TestBll::histogramFirstOfInterval()
{
    QVERIFY(connectProduct(QStringLiteral("KXS1307M"), Hist));
    // FPS 1 keeps the timer's own tick a second away, so the manual ticks below decide what is
    // shown.
    setHistChartFPS(1);
    setHistChartDataSave(true);
    QSignalSpy histograms(m_bll, &ZirBll::sigGetHistogramData);
    QVERIFY(m_bll->startStream());
    QTRY_COMPARE_WITH_TIMEOUT(requestsWith(*m_sim, 0x07).size(), 1, StreamWaitMs);
    QCOMPARE(requestsWith(*m_sim, 0x07).at(0).raw.left(7), hex("a5032007000000"));

    // Three histograms in one interval: the tick shows the first, base 100, and drops the others.
    m_bll->slotGetHistogramData(histogramRecord(100));
    m_bll->slotGetHistogramData(histogramRecord(200));
    m_bll->slotGetHistogramData(histogramRecord(300));
    m_bll->slotHisChartTimeout();
    QCOMPARE(histograms.count(), 1);
    QCOMPARE(histograms.at(0).at(0).value<QVector<double>>(), expectedHistogram(100));
    // A second tick with nothing new shows nothing. A record fed after it appears on the next
    // tick.
    m_bll->slotHisChartTimeout();
    QCOMPARE(histograms.count(), 1);
    m_bll->slotGetHistogramData(histogramRecord(400));
    m_bll->slotHisChartTimeout();
    QCOMPARE(histograms.count(), 2);
    m_bll->stopStream(true);

    // Both emitted histograms were saved, one row each.
    const QString file = m_bll->saveWorker()->lastSavedFileName();
    QVERIFY2(file.endsWith(QStringLiteral("_rawHisData.xlsx")), qPrintable(file));
    const ZirXlsxContent content = readWorkbook(file);
    QCOMPARE(content.sheets.size(), 1);
    const ZirXlsxSheet &sheet = content.sheets.at(0);
    // Row 1 follows expectedHistogram(100): cell 2 is 104 and cell 1024 is 1123. Row 2 starts with
    // 400.
    QCOMPARE(cell(sheet, 1, 1).toDouble(), 100.0);
    QCOMPARE(cell(sheet, 1, 2).toDouble(), 104.0);
    QCOMPARE(cell(sheet, 1, 1024).toDouble(), 100.0 + 1023);
    QCOMPARE(cell(sheet, 2, 1).toDouble(), 400.0);
    QVERIFY(!cell(sheet, 3, 1).isValid());

    // Histograms that arrive while no histogram stream runs are not kept.
    setHistChartDataSave(false);
    // A line stream now runs. A histogram fed to it is dropped, so the count stays 2, and cleanup
    // stops this stream.
    QVERIFY(m_bll->setCurrentChart(Line));
    m_sim->setReply(3, 0x06, boardInfoBlock(1.f, 0.f));
    QVERIFY(m_bll->startStream());
    m_bll->slotGetHistogramData(histogramRecord(500));
    m_bll->slotHisChartTimeout();
    QCOMPARE(histograms.count(), 2);
}

void TestBll::histogramThroughModule_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<int>("address");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QVector<double>>("expected");
    QTest::newRow("KXS1307M") << "KXS1307M" << 3 << zirsim::histogramPayload(7) << expectedHistogram(7);
    // The LQR8843 sends hundreds of histograms a second; they come to the layer in batches.
    QVector<double> lqr(256);
    // quint8 wraps the expected values: index 246 holds 9 + 246 = 255, and index 247 holds 0.
    for (int i = 0; i < 256; ++i)
        lqr[i] = double(quint8(9 + i));
    QTest::newRow("LQR8843") << "LQR8843" << 2 << zirsim::lqr8843HistPayload(256, 9) << lqr;
}

void TestBll::histogramThroughModule()
{
    QFETCH(QString, product);
    QFETCH(int, address);
    QFETCH(QByteArray, payload);
    QFETCH(QVector<double>, expected);
    QVERIFY(connectProduct(product, Hist));
    // The single frame repeats at 60 frames a second against a 10 FPS histogram chart.
    m_sim->scriptStream(quint8(address), 0x07, frames(quint8(address), 0x07, {payload}), 60);
    QSignalSpy histograms(m_bll, &ZirBll::sigGetHistogramData);
    QVERIFY(m_bll->startStream());
    // At least three histograms are awaited, so the comparison covers more than the first.
    QTRY_VERIFY_WITH_TIMEOUT(histograms.count() >= 3, StreamWaitMs);
    for (const QList<QVariant> &args : histograms)
        QCOMPARE(args.at(0).value<QVector<double>>(), expected);
    // At most one histogram a tick, however many frames came.
    const int frames = m_sim->streamedFrames();
    QVERIFY2(histograms.count() < frames, qPrintable(QStringLiteral("%1 of %2").arg(histograms.count()).arg(frames)));
}

void TestBll::heatMapFirstOfInterval()
{
    QVERIFY(connectProduct(QStringLiteral("KXS1307M"), Heat));
    setHeatChartFPS(1);
    QSignalSpy heat(m_bll, &ZirBll::sigGetHeatData);
    QVERIFY(m_bll->startStream());
    QTRY_COMPARE_WITH_TIMEOUT(requestsWith(*m_sim, 0x09).size(), 1, StreamWaitMs);
    // The first record of the interval is shown and the 20 record is dropped.
    m_bll->slotGetHeatData(heatRecord(10));
    m_bll->slotGetHeatData(heatRecord(20));
    m_bll->slotHeatChartTimeout();
    QCOMPARE(heat.count(), 1);
    const QVector<double> values = heat.at(0).at(0).value<QVector<double>>();
    // 128 values, the product of the width 16 and height 8 sent with them. Value i is 10 + i, so
    // the last is 137.
    QCOMPARE(values.size(), 128);
    QCOMPARE(values.at(0), 10.0);
    QCOMPARE(values.at(127), 137.0);
    QCOMPARE(heat.at(0).at(1).toInt(), 16);
    QCOMPARE(heat.at(0).at(2).toInt(), 8);
    m_bll->slotHeatChartTimeout();
    QCOMPARE(heat.count(), 1);
    m_bll->stopStream();

    // Through the module.
    setHeatChartFPS(20);
    // Through the module at 20 FPS, value 5 of a base-30 map is 30 + 5 = 35.
    m_sim->scriptStream(3, 0x09, frames(3, 0x09, {zirsim::heatPayload(30)}), 50);
    QVERIFY(m_bll->startStream());
    QTRY_VERIFY_WITH_TIMEOUT(heat.count() >= 3, StreamWaitMs);
    QCOMPARE(heat.last().at(0).value<QVector<double>>().at(5), 35.0);
}

void TestBll::quietStreamResumes_data()
{
    QTest::addColumn<QString>("chart");
    QTest::newRow("line") << Line;
    QTest::newRow("histogram") << Hist;
    QTest::newRow("heat map") << Heat;
}

// A stream that falls quiet lets its chart timer rest; what arrives after the pause is still shown on a tick,
// without anything else waking the timer.
void TestBll::quietStreamResumes()
{
    QFETCH(QString, chart);
    QVERIFY(connectProduct(QStringLiteral("KXS1307M"), chart));
    m_sim->setReply(3, 0x06, boardInfoBlock(1.f, 0.f));
    // 50 FPS gives a 20 ms interval, so each 150 ms wait spans several empty ticks.
    setLineChartFPS(50);
    setHistChartFPS(50);
    setHeatChartFPS(50);
    QSignalSpy lines(m_bll, &ZirBll::sigGetLineData);
    QSignalSpy histograms(m_bll, &ZirBll::sigGetHistogramData);
    QSignalSpy heat(m_bll, &ZirBll::sigGetHeatData);
    // shown is the spy of the chart under test.
    QSignalSpy &shown = chart == Line ? lines : chart == Hist ? histograms : heat;
    QVERIFY(m_bll->startStream());
    for (int round = 1; round <= 2; ++round) {
        QTest::qWait(150); // several ticks with nothing to show
        QCOMPARE(shown.count(), round - 1);
        // Round 1 feeds 100, base 100 or 10, and round 2 feeds twice that, so the last shown value
        // identifies the second round.
        if (chart == Line)
            feedLine(QStringLiteral("KXS1307M"), {100.0 * round});
        else if (chart == Hist)
            m_bll->slotGetHistogramData(histogramRecord(100 * round));
        else
            m_bll->slotGetHeatData(heatRecord(10 * round));
        // The value must arrive through the running timer, with no manual tick.
        QTRY_COMPARE_WITH_TIMEOUT(shown.count(), round, StreamWaitMs);
    }
    if (chart == Line)
        QCOMPARE(lines.last().at(0).toDouble(), 200.0);
    else if (chart == Hist)
        QCOMPARE(histograms.last().at(0).value<QVector<double>>(), expectedHistogram(200));
    else
        QCOMPARE(heat.last().at(0).value<QVector<double>>().at(0), 20.0);
    m_bll->stopStream();
}

void TestBll::kxm4417HeatMapCalibrated()
{
    QVERIFY(connectProduct(QStringLiteral("KXS1332M"), Heat));
    // Board block with mode 9 and k 2, b 1 for all 64 pairs.
    m_sim->setReply(4, 0x06, kxm4417BoardBlock(9, 2.f, 1.f));
    m_bll->set4417HeatDataCfg(9, 0x8800, 0x0800);
    QCOMPARE(get4417HeatChartMask(), 0x8800);
    // The first start fetches the board block; the configuration applied after it enables calibration.
    QVERIFY(m_bll->startStream());
    // spadMode comes from the board block fetched at the start.
    const qint16 boardMode = m_bll->kxm4417BoardInfo().spadMode;
    QCOMPARE(boardMode, qint16(9));
    m_bll->stopStream();
    m_bll->set4417HeatDataCfg(9, 0x8800, 0x0800);
    QVERIFY(Zir4417HeatData::isNeedCalibration());

    m_sim->clearRequests();
    m_sim->scriptStream(4, 0x09, frames(4, 0x09, {zirsim::kxm4417HeatPayload(9, 4, 16, 2, 100)}), 50);
    QSignalSpy heat(m_bll, &ZirBll::sigGet4417HeatData);
    QVERIFY(m_bll->startStream());
    QTRY_COMPARE_WITH_TIMEOUT(requestsWith(*m_sim, 0x09).size(), 1, StreamWaitMs);
    const QList<zirsim::Request> starts = requestsWith(*m_sim, 0x09);
    // Start payload: mode 9, then the mask 0x8800 high byte first.
    QCOMPARE(starts.at(0).payload, hex("098800"));
    QTRY_VERIFY_WITH_TIMEOUT(heat.count() >= 2, StreamWaitMs);
    const QVector<QVector<double>> matrix = heat.last().at(0).value<QVector<QVector<double>>>();
    // 65 rows of 64 values. Row 0 is calibrated as (x - b) / k with k 2 and b 1, so a raw 100 +
    // 10i gives (99 + 10i) / 2, which is 49.5 at i 0.
    QCOMPARE(matrix.size(), 65);
    QCOMPARE(matrix.at(0).size(), 64);
    for (int i = 0; i < 64; ++i)
        QCOMPARE(matrix.at(0).at(i), (100.0 + 10 * i - 1.0) / 2.0);
    // Three labels and the 8 by 8 dimensions come with each map.
    QCOMPARE(heat.last().at(1).toStringList(),
             (QStringList{QStringLiteral("RmpWtInt:"), QStringLiteral("RmpWtInt:"), QStringLiteral("RSpWtFra:")}));
    QCOMPARE(heat.last().at(2).toInt(), 8);
    QCOMPARE(heat.last().at(3).toInt(), 8);
}

void TestBll::histHeatSets()
{
    // On a KXS2265-based module the stream does not exist: true, nothing sent.
    QVERIFY(connectProduct(QStringLiteral("KXS1307M"), HistHeat));
    QVERIFY(m_bll->startStream());
    QCOMPARE(m_sim->requestCount(), 0);
    m_bll->stopStream();
    // The port is closed before switching products, since connectProduct opens it again.
    QVERIFY(m_bll->closeSerial());

    QVERIFY(connectProduct(QStringLiteral("KXS1332M"), HistHeat));
    // A set: four frames with 16 zone records each (rows 0, 2, 4, 6), then 60 frames without.
    QVector<QByteArray> payloads;
    for (int f = 0; f < 64; ++f)
        payloads.append(zirsim::kxm4417HistHeatPayload(f < 4, f < 4 ? 2 * f : 0, 0, quint16(f * 1000)));
    m_sim->scriptStream(4, 0x08, frames(4, 0x08, payloads), 400);
    QSignalSpy sets(m_bll, &ZirBll::sigGet4417HistHeatData);
    QSignalSpy heat(m_bll, &ZirBll::sigGetHeatData);
    QVERIFY(m_bll->startStream());
    QTRY_COMPARE_WITH_TIMEOUT(requestsWith(*m_sim, 0x08).size(), 1, StreamWaitMs);
    // Both the set signal and the map signal are awaited; the second emission of each is checked.
    QTRY_VERIFY_WITH_TIMEOUT(sets.count() >= 2 && heat.count() >= 2, StreamWaitMs);
    m_bll->stopStream();

    const QVector<Zir4417HistHeatData> set = sets.at(1).at(0).value<QVector<Zir4417HistHeatData>>();
    QCOMPARE(set.size(), 64);
    QVERIFY(set.first().isFrameStart());
    QCOMPARE(set.first().getHistData().at(1), 1.0);
    QCOMPARE(set.last().getHistData().at(0), 63000.0);
    const QVector<double> values = heat.at(1).at(0).value<QVector<double>>();
    QCOMPARE(values.size(), 64);
    // Cell i comes from frame i / 16 and zone i % 16: cell 17 is 1000 + 8 + 3 = 1011.
    for (int i = 0; i < 64; ++i)
        QCOMPARE(values.at(i), double((i / 16) * 1000 + (i % 16) * 8 + 3));
    QCOMPARE(heat.at(1).at(1).toInt(), 8);
    QCOMPARE(heat.at(1).at(2).toInt(), 8);
}

// Only three frames of the set bring zone records: the cells no frame brought read 0, as does a
// cell that reports 0xFFFF (no measurement).
void TestBll::histHeatSetWithMissingCells()
{
    QVERIFY(connectProduct(QStringLiteral("KXS1332M"), HistHeat));
    QVector<QByteArray> payloads;
    // Frame 0's base 0xFFFF - 3 makes cell 0 exactly 0xFFFF, which reads 0. Cell 1 is 65532 + 8 +
    // 3 = 65543, wrapped by quint16 to 7.
    const auto base = [](int f) { return quint16(f == 0 ? 0xFFFF - 3 : f * 1000); };
    for (int f = 0; f < 64; ++f)
        payloads.append(zirsim::kxm4417HistHeatPayload(f < 3, f < 3 ? 2 * f : 0, 0, base(f)));
    m_sim->scriptStream(4, 0x08, frames(4, 0x08, payloads), 400);
    QSignalSpy heat(m_bll, &ZirBll::sigGetHeatData);
    QVERIFY(m_bll->startStream());
    QTRY_VERIFY_WITH_TIMEOUT(heat.count() >= 2, StreamWaitMs);
    m_bll->stopStream();

    const QVector<double> values = heat.at(1).at(0).value<QVector<double>>();
    QCOMPARE(values.size(), 64);
    QCOMPARE(values.at(0), 0.0);
    for (int i = 1; i < 48; ++i)
        QCOMPARE(values.at(i), double(quint16(base(i / 16) + (i % 16) * 8 + 3)));
    // The fourth group of 16 cells would come from a fourth frame with zone records, which this
    // script never sends.
    for (int i = 48; i < 64; ++i)
        QCOMPARE(values.at(i), 0.0);
}

void TestBll::kxm4417_587Histograms()
{
    if (!zirIsInnerEdition())
        QSKIP("KXM4417-587 is a product of the inner edition");
    QVERIFY(connectProduct(QStringLiteral("KXM4417-587"), Line));
    // The line stream uses the generic start command and asks for no board information.
    QVERIFY(m_bll->startStream());
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->requests().size(), 1, StreamWaitMs);
    QCOMPARE(m_sim->requests().at(0).raw.left(7), hex("a5042001000000"));
    m_bll->stopStream();

    QVERIFY(m_bll->setCurrentChart(Hist));
    // Histogram settings for this product: mode 9, zone 0 and 16 sums. The mode is the start
    // payload checked below.
    set587HistChartSpadMode(9);
    set587HistChartZone(0);
    set587HistChartSumCount(16);
    m_sim->clearRequests();
    m_sim->scriptStream(4, 0x07, frames(4, 0x07, zirsim::hist587Sequence(4, 384)), 100);
    QSignalSpy zones(m_bll, &ZirBll::sigGetHistogramData);
    QSignalSpy sums(m_bll, &ZirBll::sigGet587SumHistData);
    QVERIFY(m_bll->startStream());
    QTRY_COMPARE_WITH_TIMEOUT(requestsWith(*m_sim, 0x07).size(), 1, StreamWaitMs);
    QCOMPARE(requestsWith(*m_sim, 0x07).at(0).payload, hex("09"));
    QTRY_VERIFY_WITH_TIMEOUT(zones.count() >= 1 && sums.count() >= 1, StreamWaitMs);
    const QVector<double> zone = zones.at(0).at(0).value<QVector<double>>();
    // The zone histogram has 1535 values, each equal to its index.
    QCOMPARE(zone.size(), 1535);
    for (int i = 0; i < zone.size(); ++i)
        QCOMPARE(zone.at(i), double(i));
    const QVector<double> sum = sums.at(0).at(0).value<QVector<double>>();
    QCOMPARE(sum.size(), 16);
    // Sum bin i adds g × 16 + i over 95 groups: bin 0 is 16 × (0 + 1 + … + 94) = 16 × 4465 =
    // 71440.
    for (int i = 0; i < 16; ++i) {
        double expected = 0;
        for (int g = 0; g < 95; ++g)
            expected += g * 16 + i;
        QCOMPARE(sum.at(i), expected);
    }
}

void TestBll::kxs1304LineNeedsZoneZero()
{
    QVERIFY(connectProduct(QStringLiteral("KXS1304M"), Line));
    m_sim->setReply(3, 0x06, boardInfoBlock(1.f, 0.f));
    setLineChartFPS(1);
    // The stream runs before the spy is created, so only the emissions below are counted.
    QVERIFY(m_bll->startStream());
    QSignalSpy lines(m_bll, &ZirBll::sigGetLineData);
    ZirCommunicationThread *comm = ZirCommunicationThread::instance();
    // Sub-frame 0 lost: the collection holds zones 1 to 3, none of which is zone 0's distance.
    emit comm->sigGet1304LineData(QVector<double>{200, 300, 400});
    // A short wait lets the emitted collection be delivered before the manual tick.
    QTest::qWait(50);
    m_bll->slotLineChartTimeout();
    QCOMPARE(lines.count(), 0);
    // All four sub-frames: zone 0 is the line value.
    emit comm->sigGet1304LineData(QVector<double>{100, 200, 300, 400});
    m_bll->slotLineChartTimeout();
    QCOMPARE(lines.count(), 1);
    QCOMPARE(lines.at(0).at(0).toDouble(), 100.0);
    m_bll->stopStream();
}

void TestBll::sumHistogramOnTheTick()
{
    if (!zirIsInnerEdition())
        QSKIP("KXM4417-587 is a product of the inner edition");
    QVERIFY(connectProduct(QStringLiteral("KXM4417-587"), Hist));
    setHistChartFPS(1);
    QSignalSpy sums(m_bll, &ZirBll::sigGet587SumHistData);
    ZirCommunicationThread *comm = ZirCommunicationThread::instance();
    // Before the stream runs nothing is kept.
    emit comm->sigGet587SumHistData(QVector<double>{9});
    QVERIFY(m_bll->startStream());
    // The wait lets the emission made before the start be delivered; the empty tick then shows it
    // was not kept.
    QTest::qWait(50);
    m_bll->slotHisChartTimeout();
    QCOMPARE(sums.count(), 0);
    // Three completed sequences between two ticks: the window gets the first, once, on the tick.
    emit comm->sigGet587SumHistData(QVector<double>{1, 2});
    emit comm->sigGet587SumHistData(QVector<double>{3, 4});
    emit comm->sigGet587SumHistData(QVector<double>{5, 6});
    // Nothing goes out between ticks; the first kept collection leaves on the tick.
    QCOMPARE(sums.count(), 0);
    m_bll->slotHisChartTimeout();
    QCOMPARE(sums.count(), 1);
    QCOMPARE(sums.at(0).at(0).value<QVector<double>>(), (QVector<double>{1, 2}));
    m_bll->slotHisChartTimeout();
    QCOMPARE(sums.count(), 1);
    m_bll->stopStream();
}

void TestBll::sumCount587Bounded()
{
    // [587HistChart] SumCount=2000000000 made every histogram stream start allocate 2 billion doubles.
    QVERIFY(Zir587HistData::setSumCount(16));
    set587HistChartSumCount(2000000000);
    QCOMPARE(m_bll->get587HistSumCount(), 16); // refused where it is read
    // Writing back what was read keeps the data class at 16.
    m_bll->set587HistSumCount(m_bll->get587HistSumCount());
    QCOMPARE(Zir587HistData::getSumCount(), 16);
    // 32 is accepted and stored in the configuration.
    m_bll->set587HistSumCount(32);
    QCOMPARE(get587HistChartSumCount(), 32);
    m_bll->set587HistSumCount(Zir587HistData::kMaxSumCount + 1); // refused: neither applied nor stored
    QCOMPARE(get587HistChartSumCount(), 32);
    QCOMPARE(Zir587HistData::getSumCount(), 32);
    m_bll->set587HistSumCount(16);
}

void TestBll::kxs1304AngleData()
{
    QVERIFY(connectProduct(QStringLiteral("KXS1304M"), Angle));
    // The board reply is scripted because the same product's line stream starts later.
    m_sim->setReply(3, 0x06, boardInfoBlock(1.f, 0.f));
    QVector<QByteArray> payloads;
    // Four sub-frames, indices 0 to 3, with distances 100, 200, 300 and 400.
    for (int i = 0; i < 4; ++i)
        payloads.append(zirsim::line1304Payload(quint8(i), quint16(100 * (i + 1))));
    m_sim->scriptStream(3, 0x01, frames(3, 0x01, payloads), 200);
    QSignalSpy angles(m_bll, &ZirBll::sigGet1304AngleData);
    QSignalSpy lines(m_bll, &ZirBll::sigGetLineData);
    QVERIFY(m_bll->startStream());
    QTRY_VERIFY_WITH_TIMEOUT(angles.count() >= 2, StreamWaitMs);
    // The second angle set is compared: the four zones in sub-frame order.
    QCOMPARE(angles.at(1).at(0).value<QVector<double>>(), (QVector<double>{100, 200, 300, 400}));
    m_bll->stopStream();
    QCOMPARE(lines.count(), 0);

    // On the line chart the first zone is the line value and no angle data goes out.
    QVERIFY(m_bll->setCurrentChart(Line));
    // Cleared, so only angle data from the line stream would count.
    angles.clear();
    QVERIFY(m_bll->startStream());
    QTRY_VERIFY_WITH_TIMEOUT(lines.count() >= 2, StreamWaitMs);
    QCOMPARE(lines.last().at(0).toDouble(), 100.0);
    QCOMPARE(angles.count(), 0);
}

// ---- device operations

void TestBll::boardInformation()
{
    QVERIFY(connectProduct(QStringLiteral("KXS1307M"), Line));
    // sigGetBoardInfo carries the module's block; sigGetSettingParam carries the configured K and
    // B used in its place.
    QSignalSpy board(m_bll, &ZirBll::sigGetBoardInfo);
    QSignalSpy params(m_bll, &ZirBll::sigGetSettingParam);
    m_sim->setReply(3, 0x06, boardInfoBlock(1.5f, 2.5f));
    m_bll->getBoardInfo();
    // The whole request frame is compared byte for byte.
    QCOMPARE(requestsWith(*m_sim, 0x06).value(0).raw, hex("a50320060000649d6e"));
    QCOMPARE(board.count(), 1);
    const BoardInfo info = board.at(0).at(0).value<BoardInfo>();
    QCOMPARE(info.k, 1.5f);
    QCOMPARE(info.b, 2.5f);
    // The serial number is the nine text bytes after K and B.
    QCOMPARE(info.serialNumber(), QStringLiteral("SN1234567"));

    // A reply too short to hold the block: the configured K and B.
    m_sim->setReply(3, 0x06, hex("0000803f"));
    m_bll->getBoardInfo();
    QCOMPARE(params.count(), 1);
    // The configured values are K 1 and B 0.
    QCOMPARE(params.at(0).at(0).toFloat(), 1.0f);
    QCOMPARE(params.at(0).at(1).toFloat(), 0.0f);

    // A configured K beyond the float range is no calibration: NaN, never a converted out-of-range value.
    configIni().setValue("Sample", "ParamK", "1e300");
    m_bll->getBoardInfo();
    // ParamK is restored to 1 at once, so later tests read the usual value. 1e300 exceeds the
    // float maximum of about 3.4e38.
    configIni().setValue("Sample", "ParamK", "1");
    QCOMPARE(params.count(), 2);
    QVERIFY(std::isnan(params.at(1).at(0).toFloat()));
    QCOMPARE(params.at(1).at(1).toFloat(), 0.0f);

    // Setting: the payload is K and B, big-endian.
    m_sim->setReply(3, 0x05, QByteArray(1, '\0'));
    QVERIFY(m_bll->setBoardInfo(1.0f, 0.0f));
    QCOMPARE(requestsWith(*m_sim, 0x05).value(0).payload, hex("3f80000000000000"));
    // A nonzero answer, 01 here and 02 for the reset below, makes the call return false.
    m_sim->setReply(3, 0x05, hex("01"));
    QVERIFY(!m_bll->setBoardInfo(1.0f, 0.0f));
    m_sim->setReply(3, 0x0E, QByteArray(1, '\0'));
    QVERIFY(m_bll->resetSystemSetting());
    m_sim->setReply(3, 0x0E, hex("02"));
    QVERIFY(!m_bll->resetSystemSetting());

    // KXM4417 family: the 587 block is big-endian K and B, the system settings travel as 74 bytes.
    QVERIFY(m_bll->closeSerial());
    QVERIFY(connectProduct(QStringLiteral("KXS1332M"), Line));
    // The board spy was cleared because get587BoardInfo also emits sigGetBoardInfo once.
    board.clear();
    m_sim->setReply(4, 0x06, hex("3f80000040000000"));
    const BoardInfo587 kb = m_bll->get587BoardInfo();
    QCOMPARE(kb.k, 1.0f);
    QCOMPARE(kb.b, 2.0f);
    QCOMPARE(board.count(), 1);
    // The request's length field asks for 8 bytes.
    QCOMPARE(requestsWith(*m_sim, 0x06).value(0).length, quint16(8));
    QByteArray settings(74, '\0');
    // Settings bytes 0 to 73 make a shifted or truncated copy show up.
    for (int i = 0; i < settings.size(); ++i)
        settings[i] = char(i);
    m_sim->setReply(4, 0x0D, settings);
    QCOMPARE(m_bll->get4417SystemSetting(), settings);
    QCOMPARE(requestsWith(*m_sim, 0x0D).value(0).length, quint16(74));
    // The record is filled from the same 74 bytes, and set4417SystemSetting sends it back
    // unchanged and returns the module's answer.
    kxs1332_par_config record;
    std::memcpy(&record, settings.constData(), sizeof(record));
    m_sim->setReply(4, 0x0C, hex("00"));
    QCOMPARE(m_bll->set4417SystemSetting(record), hex("00"));
    QCOMPARE(requestsWith(*m_sim, 0x0C).value(0).payload, settings);
}

void TestBll::exposureAndQueuedSettings()
{
    QVERIFY(connectProduct(QStringLiteral("KXS1307M"), Line));
    // Exposure belongs to the LQR8843 only: nothing is sent for another product.
    QVERIFY(!m_bll->setExposureTime(1000));
    QCOMPARE(m_bll->getExposureTime(), -1);
    QCOMPARE(m_sim->requestCount(), 0);

    // Three settings are sent without waiting for answers, so QTRY waits until all three requests
    // have arrived. 0x105 goes out as its low byte 05, 18 as 12 and 0x52 as 52.
    m_bll->set2265Trim(0x105);
    m_bll->setSerialBaudRate(18);
    m_bll->setI2CAddr(0x52);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->requestCount(), 3, StreamWaitMs);
    QCOMPARE(requestsWith(*m_sim, 0x0B).value(0).payload, hex("05"));
    QCOMPARE(requestsWith(*m_sim, 0x10).value(0).payload, hex("12"));
    QCOMPARE(requestsWith(*m_sim, 0x12).value(0).payload, hex("52"));
    // A four-byte big-endian answer: 0x002DC6C0 is 3000000.
    m_sim->setReply(3, 0x11, hex("002dc6c0"));
    QCOMPARE(m_bll->getSerialBaudRate(), 3000000);
    m_sim->setReply(3, 0x13, hex("52"));
    QCOMPARE(int(m_bll->getI2CAddr()), 0x52);
    QVERIFY(m_bll->closeSerial());

    QVERIFY(connectProduct(QStringLiteral("LQR8843"), Line));
    m_sim->setReply(2, 0x09, hex("00"));
    // The exposure 1000 goes out as four big-endian bytes, 0x000003E8.
    QVERIFY(m_bll->setExposureTime(1000));
    QCOMPARE(requestsWith(*m_sim, 0x09).value(0).payload, hex("000003e8"));
    m_sim->setReply(2, 0x09, hex("01"));
    QVERIFY(!m_bll->setExposureTime(1000));
    m_sim->setReply(2, 0x0B, hex("000003e8"));
    QCOMPARE(m_bll->getExposureTime(), 1000);
}

void TestBll::missingReplies()
{
    QVERIFY(connectProduct(QStringLiteral("LQR8843"), Line));
    // With the module silent, each synchronous call ends on its timeout and returns its failure
    // value: false, -1, 0, empty or zero K and B.
    m_sim->setSilent(true);
    QVERIFY(!m_bll->setBoardInfo(1.0f, 0.0f));
    QVERIFY(!m_bll->resetSystemSetting());
    QCOMPARE(m_bll->getExposureTime(), -1);
    bool ok = true;
    // ok goes false, which tells this -1 apart from a register that holds -1 (see registerRead).
    QCOMPARE(m_bll->syncReadRegister(QStringLiteral("0400 0002 1202 0000"), &ok), -1);
    QVERIFY(!ok);
    QCOMPARE(m_bll->syncWriteRegister(QStringLiteral("030000041202ff00 0000")), -1);
    QVERIFY(!m_bll->setExposureTime(1000));
    QCOMPARE(m_bll->getSerialBaudRate(), 0);
    QCOMPARE(int(m_bll->getI2CAddr()), 0);
    QVERIFY(m_bll->get4417SystemSetting().isEmpty());
    const BoardInfo587 kb = m_bll->get587BoardInfo();
    QCOMPARE(kb.k, 0.0f);
    QCOMPARE(kb.b, 0.0f);
    // No board information: the configured K and B.
    QSignalSpy params(m_bll, &ZirBll::sigGetSettingParam);
    QSignalSpy board(m_bll, &ZirBll::sigGetBoardInfo);
    m_bll->getBoardInfo();
    QCOMPARE(params.count(), 1);
    QCOMPARE(board.count(), 0);
    // The configured values are also what boardInfo() holds afterwards.
    QCOMPARE(m_bll->boardInfo().k, 1.0f);
    QCOMPARE(m_bll->boardInfo().b, 0.0f);
    // A stop without a reply still stops the timers.
    QVERIFY(m_bll->stopStream());
    QVERIFY(!m_bll->isLineTimerActive());
}

void TestBll::registerRead_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("ok");
    // Replies are a status byte, a width byte and that many value bytes, low byte first: 00 02 34
    // 12 gives 0x1234.
    QTest::newRow("two bytes") << hex("00023412") << 0x1234 << true;
    QTest::newRow("one byte") << hex("0001ab") << 0xab << true;
    // Four bytes of ones read as -1 with ok true, so only ok tells success from failure.
    QTest::newRow("four bytes of ones") << hex("0004ffffffff") << -1 << true;
    // A nonzero status, a width of 3 and a reply shorter than its width are all failures.
    QTest::newRow("status not 0") << hex("01023412") << -1 << false;
    QTest::newRow("width 3") << hex("0003010203") << -1 << false;
    QTest::newRow("bytes missing") << hex("000434") << -1 << false;
}

void TestBll::registerRead()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, value);
    QFETCH(bool, ok);
    QVERIFY(connectProduct(QStringLiteral("KXS1307M"), Line));
    m_sim->setReply(3, 0x04, reply);
    // readOk starts at the opposite of the expectation, so the check proves the call set it.
    bool readOk = !ok;
    QCOMPARE(m_bll->syncReadRegister(QStringLiteral("0400 0002 1202 0000"), &readOk), value);
    QCOMPARE(readOk, ok);
    // The frame carries the text's bytes after the header, CRC field 0x0000 included.
    QCOMPARE(m_sim->requests().value(0).raw, hex("a503200400000212020000"));
}

void TestBll::registerFieldWrite()
{
    QVERIFY(connectProduct(QStringLiteral("KXS1307M"), Line));
    // Register 0x9a holds 0x642e; cop_va_fix_scale reads its low byte, 0x2e.
    m_sim->setRegister(3, 0x9a, 0x642e);
    bool ok = false;
    QCOMPARE(m_bll->getRegisterFieldValue(QStringLiteral("sub_fix"), QStringLiteral("cop_va_fix_scale"), ok), 0x2e);
    QVERIFY(ok);
    m_sim->clearRequests();

    // The write is a read followed by a write. tdc_sub_fix is the high byte, so 0x642e becomes
    // 0x122e and the low byte is kept.
    QVERIFY(m_bll->setRegisterFieldValue(QStringLiteral("sub_fix"), QStringLiteral("tdc_sub_fix"), 0x12));
    const QVector<zirsim::Request> requests = m_sim->requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).raw, hex("a50320040000029a020000"));
    QCOMPARE(requests.at(1).raw, hex("a50320030000049a022e120000"));
    QCOMPARE(m_sim->registerValue(3, 0x9a), quint32(0x122e));

    // Names the register does not list, or registers the map does not have.
    QCOMPARE(m_bll->getRegisterFieldValue(QStringLiteral("sub_fix"), QStringLiteral("sub_fix.tdc_sub_fix"), ok), -1);
    QVERIFY(!ok);
    QVERIFY(!m_bll->setRegisterFieldValue(QStringLiteral("no_such_register"), QStringLiteral("x"), 1));

    // A read that fails writes nothing.
    m_sim->clearRequests();
    // A read with nonzero status ends the call before the write: no write request, and the
    // register is unchanged.
    m_sim->setReply(3, 0x04, hex("01023412"));
    QVERIFY(!m_bll->setRegisterFieldValue(QStringLiteral("sub_fix"), QStringLiteral("tdc_sub_fix"), 0x34));
    QCOMPARE(requestsWith(*m_sim, 0x03).size(), 0);
    QCOMPARE(m_sim->registerValue(3, 0x9a), quint32(0x122e));
}

// ---- firmware update

namespace {

QString writeImage(const QTemporaryDir &dir, const QString &name, int size)
{
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // Bytes i × 7, truncated to char, so neighbouring packets differ. An open failure gives an
    // empty name. The file is closed, and its bytes flushed, when the function returns.
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7);
    file.write(bytes);
    return file.fileName();
}

} // namespace

void TestBll::firmwareUpdate()
{
    QVERIFY(connectProduct(QStringLiteral("KXS1307M"), Line));
    // Each packet receives the scripted zero-byte answer.
    m_sim->setReply(3, 0xF0, QByteArray(1, '\0'));
    const QString image = writeImage(m_dir, QStringLiteral("fw5000.bin"), 5000);
    QSignalSpy progress(m_bll, &ZirBll::sigUpgradeProgress);
    QSignalSpy success(m_bll, &ZirBll::sigUpgradeSuccess);
    QSignalSpy failed(m_bll, &ZirBll::sigUpgradeFailed);
    m_bll->firmwareUpdate(image);
    QTRY_COMPARE_WITH_TIMEOUT(success.count(), 1, StreamWaitMs);
    QCOMPARE(failed.count(), 0);
    // 5000 bytes in packets of 2048 make three packets: 2048, 2048 and 5000 - 4096 = 904. Progress
    // is reported as (packet, total) for each.
    QCOMPARE(progress.count(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(progress.at(i).at(0).toInt(), i + 1);
        QCOMPARE(progress.at(i).at(1).toInt(), 3);
    }
    // One request with command 0xF1 precedes the packets.
    QCOMPARE(requestsWith(*m_sim, 0xF1).size(), 1);
    const QList<zirsim::Request> packets = requestsWith(*m_sim, 0xF0);
    QCOMPARE(packets.size(), 3);
    QFile file(image);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const int sizes[] = {2048, 2048, 904};
    for (int i = 0; i < 3; ++i) {
        // Each payload starts with the packet index and the last index: 00 02, 01 02 and 02 02 for
        // three packets. For 256 packets the last starts with ff ff.
        QCOMPARE(packets.at(i).payload.left(2), QByteArray::fromHex(QByteArray::number(i, 16).rightJustified(2, '0') + "02"));
        QCOMPARE(packets.at(i).payload.size(), sizes[i] + 2);
        QCOMPARE(packets.at(i).payload.mid(2), bytes.mid(i * 2048, sizes[i]));
        // The simulated module checked each packet's CRC.
        QVERIFY(packets.at(i).crcOk);
    }
}

void TestBll::firmwareUpdateNegativeAcknowledgement()
{
    QVERIFY(connectProduct(QStringLiteral("KXS1307M"), Line));
    // The first packet is answered with 01.
    m_sim->setReply(3, 0xF0, hex("01"));
    QSignalSpy progress(m_bll, &ZirBll::sigUpgradeProgress);
    QSignalSpy failed(m_bll, &ZirBll::sigUpgradeFailed);
    m_bll->firmwareUpdate(writeImage(m_dir, QStringLiteral("fw-nak.bin"), 5000));
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, StreamWaitMs);
    // No progress and no second packet follow the refusal.
    QCOMPARE(progress.count(), 0);
    QCOMPARE(requestsWith(*m_sim, 0xF0).size(), 1);
    // A late acknowledgement of the failed packet changes nothing.
    m_sim->sendRaw(zirsim::frame(3, 0xF0, QByteArray(1, '\0')));
    // 300 ms lets the late answer be processed.
    QTest::qWait(300);
    QCOMPARE(progress.count(), 0);
    QCOMPARE(requestsWith(*m_sim, 0xF0).size(), 1);
    QVERIFY(!m_bll->firmwareUpdateAction()->isRunning());
}

void TestBll::firmwareUpdateSilence()
{
    QVERIFY(connectProduct(QStringLiteral("KXS1307M"), Line));
    QSignalSpy failed(m_bll, &ZirBll::sigUpgradeFailed);
    QSignalSpy progress(m_bll, &ZirBll::sigUpgradeProgress);
    // No answer is scripted for 0xF0, so the update fails after the first packet's wait, with no
    // progress.
    m_bll->firmwareUpdate(writeImage(m_dir, QStringLiteral("fw-silent.bin"), 3000));
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, StreamWaitMs);
    QCOMPARE(progress.count(), 0);
    QCOMPARE(requestsWith(*m_sim, 0xF0).size(), 1);
    QVERIFY(!m_bll->firmwareUpdateAction()->isRunning());
}

void TestBll::firmwareUpdateDuplicateAcknowledgement()
{
    QVERIFY(connectProduct(QStringLiteral("KXS1307M"), Line));
    m_sim->setReply(3, 0xF0, QByteArray(1, '\0'));
    // Each request draws two identical answers.
    m_sim->setDuplicateReplies(true);
    QSignalSpy progress(m_bll, &ZirBll::sigUpgradeProgress);
    QSignalSpy success(m_bll, &ZirBll::sigUpgradeSuccess);
    m_bll->firmwareUpdate(writeImage(m_dir, QStringLiteral("fw-dup.bin"), 5000));
    QTRY_COMPARE_WITH_TIMEOUT(success.count(), 1, StreamWaitMs);
    QTest::qWait(300);
    // Each packet went out once and counted once.
    QCOMPARE(requestsWith(*m_sim, 0xF0).size(), 3);
    QCOMPARE(progress.count(), 3);
    QCOMPARE(progress.at(2).at(0).toInt(), 3);
    QCOMPARE(success.count(), 1);
}

void TestBll::firmwareUpdateRefusals()
{
    QVERIFY(connectProduct(QStringLiteral("KXS1307M"), Line));
    ZirFirmwareUpdateAction *action = m_bll->firmwareUpdateAction();
    QSignalSpy failed(m_bll, &ZirBll::sigUpgradeFailed);

    // An empty image is refused before the stream is stopped.
    QVERIFY(m_bll->startStream());
    QVERIFY(!m_bll->firmwareUpdate(writeImage(m_dir, QStringLiteral("empty.bin"), 0)));
    QCOMPARE(failed.count(), 0);
    QCOMPARE(requestsWith(*m_sim, 0x02).size(), 0);
    QVERIFY(m_bll->isLineTimerActive());
    QVERIFY(!action->isRunning());
    // The action itself refuses one all the same.
    action->startBinFile(3, m_dir.filePath(QStringLiteral("empty.bin")));
    QCOMPARE(failed.count(), 1);

    // For a missing file firmwareUpdate returns true, and the failure arrives by signal.
    QVERIFY(m_bll->firmwareUpdate(m_dir.filePath(QStringLiteral("missing.bin"))));
    QCOMPARE(failed.count(), 2);
    // With a packet size of 16, 16 × 256 + 1 = 4097 bytes would need 257 packets, one more than
    // the 256 accepted, so the update fails before anything is sent.
    action->setPacketSize(16);
    QCOMPARE(action->packetSize(), 16);
    QVERIFY(m_bll->firmwareUpdate(writeImage(m_dir, QStringLiteral("big.bin"), 16 * 256 + 1)));
    QCOMPARE(failed.count(), 3);
    // 700 ms shows that nothing goes out late either.
    QTest::qWait(700);
    QCOMPARE(requestsWith(*m_sim, 0xF1).size(), 0);
    QCOMPARE(requestsWith(*m_sim, 0xF0).size(), 0);

    // Exactly 256 packets is accepted.
    m_sim->setReply(3, 0xF0, QByteArray(1, '\0'));
    QSignalSpy success(m_bll, &ZirBll::sigUpgradeSuccess);
    // 16 × 256 = 4096 bytes make exactly 256 packets. The last payload starts with ff ff: index
    // 255 of last index 255.
    m_bll->firmwareUpdate(writeImage(m_dir, QStringLiteral("max.bin"), 16 * 256));
    QTRY_COMPARE_WITH_TIMEOUT(success.count(), 1, StreamWaitMs);
    QCOMPARE(requestsWith(*m_sim, 0xF0).size(), 256);
    QCOMPARE(requestsWith(*m_sim, 0xF0).last().payload.left(2), hex("ffff"));

    // A new update during the pause of the previous one: one sequence runs, its packets once each.
    m_sim->clearRequests();
    action->setPacketSize(2048);
    success.clear();
    // 3000 and then 1000 bytes at 2048 per packet. Only one packet, of 1000 + 2 bytes, is sent, so
    // the second update replaced the first.
    m_bll->firmwareUpdate(writeImage(m_dir, QStringLiteral("a.bin"), 3000));
    m_bll->firmwareUpdate(writeImage(m_dir, QStringLiteral("b.bin"), 1000));
    QTRY_COMPARE_WITH_TIMEOUT(success.count(), 1, StreamWaitMs);
    QTest::qWait(700);
    QCOMPARE(success.count(), 1);
    QCOMPARE(requestsWith(*m_sim, 0xF0).size(), 1);
    QCOMPARE(requestsWith(*m_sim, 0xF0).at(0).payload.size(), 1002);

    // 0 and 65534 are refused and the size stays 2048; 65533 is accepted.
    action->setPacketSize(0);
    QCOMPARE(action->packetSize(), 2048);
    action->setPacketSize(65534);
    QCOMPARE(action->packetSize(), 2048);
    action->setPacketSize(65533);
    QCOMPARE(action->packetSize(), 65533);
    action->setPacketSize(2048);
}

// The program ends through the event loop: the open workbook is saved, blocking, on the way out.
void TestBll::saveOnQuit()
{
    QVERIFY(connectProduct(QStringLiteral("KXS1307M"), Line));
    m_sim->setReply(3, 0x06, boardInfoBlock(1.f, 0.f));
    // Strategy 2 with FPS 1, so only the two manual ticks below write rows.
    setLineChartDataSaveStrategy(2);
    setLineChartFPS(1);
    QVERIFY(m_bll->startStream());
    feedLine(QStringLiteral("KXS1307M"), {120, 120});
    // The first tick shows the mean of 120 and 120; the second shows 130.
    m_bll->slotLineChartTimeout();
    feedLine(QStringLiteral("KXS1307M"), {130});
    m_bll->slotLineChartTimeout(); // may still wait for its batch
    // The name before quitting, to show that quitting saved a new workbook.
    const QString before = m_bll->saveWorker()->lastSavedFileName();

    // quit is queued, so exec starts the event loop and leaves it at once through the program's
    // exit path.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();

    const QString file = m_bll->saveWorker()->lastSavedFileName();
    QVERIFY(file != before);
    QVERIFY2(file.endsWith(QStringLiteral("_LineData.xlsx")), qPrintable(file));
    const ZirXlsxContent content = readWorkbook(file);
    QCOMPARE(content.sheets.size(), 2);
    // With save strategy 2, the value column is headed distData.
    QCOMPARE(cell(content.sheets.at(0), 1, 2).toString(), QStringLiteral("distData"));
    QCOMPARE(cell(content.sheets.at(0), 2, 2).toDouble(), 120.0);
    QCOMPARE(cell(content.sheets.at(0), 3, 2).toDouble(), 130.0);
}

// Runs on a QCoreApplication: the tests need the event loop and the serial port, but no GUI.
QTEST_GUILESS_MAIN(TestBll)
#include "tst_bll.moc"
