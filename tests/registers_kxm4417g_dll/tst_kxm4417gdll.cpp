/*
 * Checks the KXM4417G_DLL register map against fixed expectations and against the KXM4417G map.
 * initTestCase takes a Snapshot of every KXM4417G object from the shared factory once, before any
 * test writes to it. init builds a fresh ZirRegisterKxs4417GDLL before each test, so every test
 * starts from reset words. The single-map tests check keys, addresses, indexed copies,
 * meta-objects, reset words, masks and field packing through setValue, getValue, setFieldValue and
 * getFieldValue. The cross-map tests compare keys, moved addresses, changed classes and command
 * texts with the snapshot, and wholeFactory walks every register type through the one factory
 * instance.
 */
#include "register/RegisterBase.h"
#include "register/ZirRegisterFactory.h"
#include "registers/kxm4417g_dll/ZirRegisterKxs4417GDLL.h"
#include "tests/register/ZirRegisterSweep.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// One object per 4-byte word from 0x000 to 0x6B8: 0x6B8 / 4 + 1 = 430 + 1 = 431.
const int kObjects = 431;
const RegisterType kDllType = RegisterTypeKxm4417gDll;
const RegisterType kKxm4417gType = RegisterTypeKxm4417g;

// The class of an object, from its meta-object ("KXM4417G_DLL::gpio_cfg" gives "gpio_cfg").
QString className(const RegisterBase *reg)
{
    const QString full = QString::fromLatin1(reg->metaObject()->className());
    return full.mid(full.indexOf(QLatin1String("::")) + 2);
}

// Finds the bits a register keeps by writing all ones and reading back. setValue keeps only field
// bits, as invariantSweep checks, so the readback is the union of the field bits. The saved word
// lies within those bits, so writing it back restores the object exactly.
quint32 fullMask(RegisterBase *reg)
{
    const quint32 saved = reg->getValue();
    reg->setValue(0xFFFFFFFFu);
    const quint32 mask = reg->getValue();
    reg->setValue(saved);
    return mask;
}

// Drops the "key." prefix of a listed field name, so "i2c_ctrl.i2c_sda_hold" gives "i2c_sda_hold".
// With no dot, indexOf gives -1 and mid(0) returns the whole text.
QString shortName(const QString &listed)
{
    return listed.mid(listed.indexOf(QLatin1Char('.')) + 1);
}

// Keeps the order of m_fieldNames, and the tests compare these lists in order, so field order is
// part of what they check.
QStringList shortNames(const RegisterBase *reg)
{
    QStringList names;
    for (const QString &listed : reg->m_fieldNames)
        names << shortName(listed);
    return names;
}

// What a map's objects show of themselves, recorded once so later writes cannot disturb it.
struct Snapshot
{
    int address = 0;
    QString cls;
    QStringList fields;
    // The word as read when the snapshot was taken; for the KXM4417G map that is before any test
    // wrote to it.
    quint32 reset = 0;
    // Union of field bits, from fullMask.
    quint32 mask = 0;
};

// Records every object the factory currently holds, in its name order. getRegister is expected to
// answer every listed name, since the result is used without a null check.
QMap<QString, Snapshot> snapshot(ZirRegisterFactory *factory)
{
    QMap<QString, Snapshot> out;
    for (const QString &key : factory->getRegisterNames()) {
        RegisterBase *reg = factory->getRegister(key);
        Snapshot s;
        s.address = reg->m_address;
        s.cls = className(reg);
        s.fields = shortNames(reg);
        s.reset = reg->getValue();
        s.mask = fullMask(reg);
        out.insert(key, s);
    }
    return out;
}

// The classes of this map whose fields differ from those of their KXM4417G namesake.
const QStringList kChangedClasses = {"tdc_delta_ctrl", "tdc_raw_data", "tdc_raw_data_rd", "tdc_vld_cali",
                                     "tdc_raw_data_cali", "cnt_tdc_std", "tdc_cfg"};

// The classes of this map alone.
const QStringList kDllOnlyClasses = {
    "map_scale_01",        "map_scale_23",           "map_scale_45",          "map_scale_67",
    "map_scale_89",        "map_scale_1011",         "map_scale_1213",        "map_scale_1415",
    "map_scale_cali_01",   "map_scale_cali_23",      "map_scale_cali_45",     "map_scale_cali_67",
    "map_scale_cali_89",   "map_scale_cali_1011",    "map_scale_cali_1213",   "map_scale_cali_1415",
    "tdc_cali_mode",       "tdc_cali_timer",         "tdc_cali_ctrl",         "tdc_cali_out",
    "ldd_tdc_cali_out",    "coarse_zoom_scale_out",  "ldd_coarse_zoom_scale_out",
    "tdc_scale_zoom_cfg",  "ldd_tdc_scale_zoom_cfg"};

// The KXM4417G classes this map lacks.
const QStringList kKxm4417gOnlyClasses = {
    "tdc_fine_sub_fix",      "delta_distro_reg",       "tdc_fine_sub_fix_cali", "delta_distro_reg_cali",
    "fine_delta",            "fine_delta_cali",        "tdc_phase_skew",        "tdc_phase_skew_cali",
    "tdc_trim_mode",         "tdc_trim_timer",         "tdc_trim_ctrl",         "tdc_trim_out",
    "ldd_tdc_trim_out",      "tdc_trim_cfg",           "ldd_tdc_trim_cfg",      "tdc_scale_trim_out",
    "ldd_tdc_scale_trim_out", "tdc_scale_map_out",     "ldd_tdc_scale_map_out", "tdc_scale_trim_cfg",
    "ldd_tdc_scale_trim_cfg", "tdc_scale_map_cfg",     "ldd_tdc_scale_map_cfg", "tdc_cfg_wi",
    "tdc_unit_0",            "tdc_unit_1"};

} // namespace

// QtTest runs the private slots in declaration order and calls init before each one. Every slot
// with a _data twin runs once per row that the twin adds.
class TestKxm4417gDll : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void keysAndOrder();
    void addresses_data();
    void addresses();
    void missingKeys_data();
    void missingKeys();
    void indexedClasses_data();
    void indexedClasses();
    void metaObject();

    void resetAndMask_data();
    void resetAndMask();
    void fieldWrite_data();
    void fieldWrite();
    void fieldReads();
    void indexedCopiesKeepOwnValues();
    void invariantSweep();

    void sharedKeysAndAddresses();
    void changedClasses();
    void classesOfOneMapOnly();
    void sameWordDifferentMeaning();
    void commandTexts_data();
    void commandTexts();

    void wholeFactory();

private:
    RegisterBase *reg(const QString &key) const;

    std::unique_ptr<ZirRegisterKxs4417GDLL> m_suite; // fresh per test
    // Kept as a copy because the factory is one instance: its content changes with each Instance
    // call, and some tests write its objects.
    QMap<QString, Snapshot> m_kxm4417g;                // the KXM4417G map as built
};

void TestKxm4417gDll::initTestCase()
{
    // Instance switches the shared factory to the KXM4417G suite before the snapshot is read.
    ZirRegisterFactory *factory = ZirRegisterFactory::Instance(kKxm4417gType);
    m_kxm4417g = snapshot(factory);
    // A wrong count here would make every later comparison with the snapshot misleading, so it is
    // checked first.
    QCOMPARE(m_kxm4417g.size(), 486);
}

void TestKxm4417gDll::init()
{
    // Replacing the suite destroys the previous objects, so a write made in one test never reaches
    // the next.
    m_suite.reset(new ZirRegisterKxs4417GDLL);
}

// Logs a key that is not found and returns null. Callers QVERIFY the result wherever a missing key
// is possible.
RegisterBase *TestKxm4417gDll::reg(const QString &key) const
{
    RegisterBase *r = m_suite->getRegister(key);
    if (!r)
        qCritical() << Q_FUNC_INFO << "no register" << key;
    return r;
}

void TestKxm4417gDll::keysAndOrder()
{
    const QStringList names = m_suite->getRegisterNames();
    QCOMPARE(names.size(), kObjects);
    QCOMPARE(names.first(), QString("adc_clk_div"));
    QCOMPARE(names.last(), QString("z_range"));

    // getRegisterNames must already be in plain string order, which the checks below confirm with
    // two indexed examples.
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(names, sorted);
    // Equal size after dropping duplicates means no key repeats.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), kObjects);
    // String order, not index order.
    QVERIFY(names.indexOf("map_scale_01_10") < names.indexOf("map_scale_01_2"));
    QVERIFY(names.indexOf("tdc_raw_data_15") < names.indexOf("tdc_raw_data_2"));

    // getRegisterList follows the same order as the names, index for index.
    const QList<RegisterBase *> list = m_suite->getRegisterList();
    QCOMPARE(list.size(), kObjects);
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(list.at(i), m_suite->getRegister(names.at(i)));

    // One object for every word from 0x000 to 0x6B8: 195 up to 0x308, 236 after it.
    QSet<int> addresses;
    int low = 0;
    for (RegisterBase *r : list) {
        addresses.insert(r->m_address);
        if (r->m_address <= 0x308)
            ++low;
    }
    // 431 distinct addresses, plus each of the 431 words from 0 to 0x6B8 being found, means there
    // are no gaps and no two objects share a word. For the split, 0x308 / 4 + 1 = 195.
    QCOMPARE(addresses.size(), kObjects);
    for (int a = 0; a <= 0x6B8; a += 4)
        QVERIFY2(addresses.contains(a), qPrintable(QString::number(a, 16)));
    QCOMPARE(low, 195);
    QCOMPARE(kObjects - low, 236);

    QSet<QString> classes;
    for (RegisterBase *r : list)
        classes.insert(className(r));
    // 206 = 181 classes shared with KXM4417G plus 25 of this map alone, as changedClasses and
    // classesOfOneMapOnly count them.
    QCOMPARE(classes.size(), 206);
}

void TestKxm4417gDll::addresses_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("address");
    // The rows hit the ends of indexed runs and the starts of blocks; for example, tdc_sub_fix_15
    // sits at 0x34C + 4 * 15 = 0x388.
    const QList<QPair<QString, int>> rows = {
        {"chip_info", 0x000},          {"csr_rst_cfg", 0x004},         {"i2c_ctrl", 0x008},
        {"gpio_cfg_3", 0x030},         {"gpio_cfg_7", 0x040},          {"io_drv_cfg_1", 0x048},
        {"adc_scan_que_2", 0x0C8},     {"bank_hist_id_15", 0x24C},     {"spad_unit_mask_9", 0x2BC},
        {"patt_man_9", 0x2FC},         {"tdc_delta_ctrl", 0x308},      {"tdc_fine_abort_0", 0x30C},
        {"tdc_sub_fix_15", 0x388},     {"map_scale_01_0", 0x38C},      {"map_scale_1415_15", 0x588},
        {"tdc_fine_cali_abort", 0x58C}, {"tdc_sub_fix_cali", 0x590},   {"map_scale_cali_01", 0x594},
        {"map_scale_cali_1415", 0x5B0}, {"laser_cycles", 0x5B4},       {"tdc_raw_data_en", 0x5DC},
        {"tdc_raw_data_0", 0x5E0},     {"tdc_raw_data_15", 0x61C},     {"tdc_raw_data_rd_0", 0x620},
        {"tdc_vld_cali", 0x660},       {"tdc_raw_data_cali", 0x664},   {"tdc_cali_mode", 0x668},
        {"cnt_tdc_std", 0x66C},        {"ldd_tdc_scale_zoom_cfg", 0x68C}, {"project_id_cfg", 0x690},
        {"div_cfg", 0x698},            {"tdc_cfg", 0x6B4},             {"tdc_mode_cfg", 0x6B8},
    };
    for (const auto &row : rows)
        QTest::newRow(qPrintable(row.first)) << row.first << row.second;
}

void TestKxm4417gDll::addresses()
{
    QFETCH(QString, key);
    QFETCH(int, address);
    RegisterBase *r = reg(key);
    QVERIFY(r);
    QCOMPARE(r->m_address, address);
}

void TestKxm4417gDll::missingKeys_data()
{
    QTest::addColumn<QString>("key");
    // Covers KXM4417G-only keys, one index past the last copy (gpio_cfg runs 0 to 7), an index on
    // a single calibration word, other case, a trailing space and the empty string. The empty key
    // gets a readable row name.
    for (const char *key : {"tdc_fine_sub_fix_0", "delta_distro_reg_0", "fine_delta_6", "tdc_unit_0",
                            "tdc_trim_mode", "gpio_cfg_8", "map_scale_01_16", "tdc_raw_data_16",
                            "map_scale_cali_01_0", "delta_manual_en", "I2C_CTRL", "i2c_ctrl ", ""})
        QTest::newRow(*key ? key : "empty key") << QString(key);
}

void TestKxm4417gDll::missingKeys()
{
    QFETCH(QString, key);
    QVERIFY(!m_suite->getRegister(key));
    // A failed lookup adds no entry, so the count stays 431.
    QCOMPARE(m_suite->getRegisterNames().size(), kObjects);
}

void TestKxm4417gDll::indexedClasses_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("base");
    const struct {
        const char *cls;
        int copies;
        int base;
    } rows[] = {
        {"gpio_cfg", 8, 0x024},        {"io_drv_cfg", 2, 0x044},       {"adc_data_ch", 3, 0x0B0},
        {"adc_scan_que", 3, 0x0C0},    {"bank_hist_id", 16, 0x210},    {"spad_unit_mask", 10, 0x298},
        {"patt_man", 10, 0x2D8},       {"tdc_fine_abort", 16, 0x30C},  {"tdc_sub_fix", 16, 0x34C},
        {"map_scale_01", 16, 0x38C},   {"map_scale_23", 16, 0x3CC},    {"map_scale_45", 16, 0x40C},
        {"map_scale_67", 16, 0x44C},   {"map_scale_89", 16, 0x48C},    {"map_scale_1011", 16, 0x4CC},
        {"map_scale_1213", 16, 0x50C}, {"map_scale_1415", 16, 0x54C},  {"tdc_raw_data", 16, 0x5E0},
        {"tdc_raw_data_rd", 16, 0x620},
    };
    // Totals the copies so the table itself is checked: 244 of the 431 objects are indexed copies
    // spread over 19 classes.
    int objects = 0;
    for (const auto &row : rows) {
        QTest::newRow(row.cls) << QString(row.cls) << row.copies << row.base;
        objects += row.copies;
    }
    QCOMPARE(int(std::size(rows)), 19);
    QCOMPARE(objects, 244);
}

void TestKxm4417gDll::indexedClasses()
{
    QFETCH(QString, cls);
    QFETCH(int, copies);
    QFETCH(int, base);

    QStringList firstShortNames;
    for (int n = 0; n < copies; ++n) {
        // Copies are keyed "cls_n" with n from 0; for example, gpio_cfg_7 sits at 0x024 + 4 * 7 =
        // 0x040, as addresses_data also expects.
        const QString key = QString("%1_%2").arg(cls).arg(n);
        RegisterBase *r = reg(key);
        QVERIFY(r);
        QCOMPARE(r->m_address, base + 4 * n);
        QCOMPARE(QString(r->metaObject()->className()), "KXM4417G_DLL::" + cls);
        QVERIFY(!r->m_fieldNames.isEmpty());
        // Every listed field name carries the copy's own key as prefix, not the class name.
        for (const QString &listed : r->m_fieldNames)
            QVERIFY2(listed.startsWith(key + "."), qPrintable(listed));
        // The first copy's short names become the pattern, and every copy must match it.
        if (n == 0)
            firstShortNames = shortNames(r);
        QCOMPARE(shortNames(r), firstShortNames);
    }
    // The index equal to the copy count is absent, and the bare class name is not a key.
    QVERIFY(!m_suite->getRegister(QString("%1_%2").arg(cls).arg(copies)));
    QVERIFY(!m_suite->getRegister(cls));
}

void TestKxm4417gDll::metaObject()
{
    RegisterBase *r = reg("i2c_ctrl");
    QVERIFY(r);
    QCOMPARE(r->metaObject()->className(), "KXM4417G_DLL::i2c_ctrl");
    QCOMPARE(r->metaObject()->superClass()->className(), "RegisterBase");
    // qt_metacast answers the object for its own qualified class name and for its bases. It
    // answers null for any other name, including the same class in the KXM4417G namespace and a
    // null name.
    QCOMPARE(r->qt_metacast("KXM4417G_DLL::i2c_ctrl"), static_cast<void *>(r));
    QCOMPARE(r->qt_metacast("RegisterBase"), static_cast<void *>(r));
    QCOMPARE(r->qt_metacast("QObject"), static_cast<void *>(r));
    QVERIFY(!r->qt_metacast("KXM4417G::i2c_ctrl"));
    QVERIFY(!r->qt_metacast("RegisterBasePro"));
    QVERIFY(!r->qt_metacast("KXM4417G_DLL::spi_ctrl"));
    QVERIFY(!r->qt_metacast(nullptr));
    QCOMPARE(r->m_fieldNames, QStringList({"i2c_ctrl.i2c_slave_address", "i2c_ctrl.i2c_fitr_depth",
                                           "i2c_ctrl.i2c_sda_hold", "i2c_ctrl.i2c_cfg_change"}));
}

void TestKxm4417gDll::resetAndMask_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<quint32>("reset");
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<QStringList>("fields");
    // Names each row after its key, so a failure points at the register.
    auto add = [](const QString &key, quint32 reset, quint32 mask, const QStringList &fields) {
        QTest::newRow(qPrintable(key)) << key << reset << mask << fields;
    };

    // The sixteen copies of a scale-map class and the calibration word of the same digits.
    const struct {
        const char *pair;
        quint32 reset;
    } scales[] = {{"01", 0x02170119}, {"23", 0x03CD02F3}, {"45", 0x058504AA}, {"67", 0x07FF0661},
                  {"89", 0x0A170919}, {"1011", 0x0BCD0AF3}, {"1213", 0x0D850CAA}, {"1415", 0x0FFF0E61}};
    for (const auto &s : scales) {
        const QString pair(s.pair);
        // Splits the digits in half: "01" gives "0" and "1", and "1011" gives "10" and "11",
        // naming the fields map_scale_10 and map_scale_11.
        const QString lo = pair.left(pair.size() / 2), hi = pair.mid(pair.size() / 2);
        // All sixteen copies share one reset and mask. The first field holds the low 12 bits, so
        // 0x02170119 gives 0x119 and 0x217, which indexedCopiesKeepOwnValues reads back.
        for (int n = 0; n < 16; ++n)
            add(QString("map_scale_%1_%2").arg(pair).arg(n), s.reset, 0x0FFF0FFF,
                {"map_scale_" + lo, "map_scale_" + hi});
        add("map_scale_cali_" + pair, s.reset, 0x0FFF0FFF, {"map_scale_cali_" + lo, "map_scale_cali_" + hi});
    }
    for (int n = 0; n < 16; ++n) {
        // Fields of 9, 12 and 11 bits fill all 32 bits, as fieldReads shows with 0x1FF, 0xFFF and
        // 0x7FF.
        add(QString("tdc_raw_data_%1").arg(n), 0, 0xFFFFFFFF, {"tdc_raw_fine", "tdc_raw_coarse", "tdc_bin_data"});
        add(QString("tdc_raw_data_rd_%1").arg(n), 0, 0x3, {"tdc_raw_data_up", "tdc_raw_empty"});
    }
    for (int n = 0; n < 8; ++n)
        add(QString("gpio_cfg_%1").arg(n), 0x000020A1, 0x00003FFF,
            {"func_sel", "use_gpio_func", "use_cfg_io", "drv_s", "pull_up", "pull_down", "pad_ie", "pad_oe",
             "pad_od_mode", "pad_od_value", "pad_st_en"});
    // Reset 0x1001 has delta_cali_en = 1 at bit 0 and scale_hist = 0x10 in bits 8 to 12.
    add("tdc_delta_ctrl", 0x00001001, 0x00001F01, {"delta_cali_en", "scale_hist"});
    add("tdc_vld_cali", 0, 0x1, {"tdc_vld_cali"});
    add("tdc_raw_data_cali", 0, 0xFFFFFFFF, {"tdc_raw_fine_cali", "tdc_raw_coarse_cali", "tdc_bin_data_cali"});
    add("tdc_cali_mode", 0, 0x1F, {"upi_tdc_cali_mode", "upi_tdc_index"});
    add("cnt_tdc_std", 0x00007530, 0x0000FFFF, {"cnt_tdc_std"});
    // Mask 0x000FF7FF leaves bit 11 out, between the timer field and the start delay.
    add("tdc_cali_timer", 0x0001B2EE, 0x000FF7FF,
        {"upi_tdc_cali_timer", "upi_cali_prc_start_delay", "upi_cali_prc_end_delay"});
    add("tdc_cali_ctrl", 0, 0x3, {"upi_tdc_cali_start", "upi_tdc_cali_ready"});
    add("tdc_cali_out", 0, 0xFFFF, {"upi_tdc_cnt_s_out", "upi_tdc_cnt_f_out"});
    add("ldd_tdc_cali_out", 0, 0xFFFF, {"upi_tdc_cnt_s_out_ldd", "upi_tdc_cnt_f_out_ldd"});
    add("coarse_zoom_scale_out", 0, 0x1FFF, {"upi_coarse_zoom_scale_out"});
    add("ldd_coarse_zoom_scale_out", 0, 0x1FFF, {"upi_coarse_zoom_scale_out_ldd"});
    add("tdc_scale_zoom_cfg", 0x940, 0x1FFF, {"upi_coarse_zoom_scale_cfg"});
    add("ldd_tdc_scale_zoom_cfg", 0x940, 0x1FFF, {"upi_coarse_zoom_scale_cfg_ldd"});
    add("tdc_cfg", 0x00008000, 0x0000FFFF,
        {"tdc_delay", "laser_width", "upi_tdc_latch_delay", "upi_tdc_fine_raw_en", "upi_tdc_dll_en"});
    // Classes shared with KXM4417G, at the same and at a moved address.
    add("i2c_ctrl", 0x0000382C, 0x0000FF7F, {"i2c_slave_address", "i2c_fitr_depth", "i2c_sda_hold", "i2c_cfg_change"});
    add("div_cfg", 0x00288802, 0xFF7FFFFF,
        {"prepll_divider", "ctrl_divider", "smpl_divider", "sys_divider", "pll_div_sel", "clk_probe_sel",
         "cp_divider", "clk_out_divider"});
    add("tdc_mode_cfg", 0, 0xFFFFFFFF, {"tdc_mode"});
}

void TestKxm4417gDll::resetAndMask()
{
    QFETCH(QString, key);
    QFETCH(quint32, reset);
    QFETCH(quint32, mask);
    QFETCH(QStringList, fields);

    RegisterBase *r = reg(key);
    QVERIFY(r);
    // The reset is read before any write, which relies on init having made a fresh object.
    QCOMPARE(r->getValue(), reset);
    QCOMPARE(shortNames(r), fields);
    // Reading back all ones shows exactly the mask, and writing 0 then clears every field.
    r->setValue(0xFFFFFFFFu);
    QCOMPARE(r->getValue(), mask);
    r->setValue(0);
    QCOMPARE(r->getValue(), 0u);
}

void TestKxm4417gDll::fieldWrite_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("fresh");   // else start from word 0
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("stored");   // what getFieldValue then answers
    QTest::addColumn<quint32>("word"); // what getValue then answers

    // map_scale_1 holds bits 16 to 27, so 0x1FFF keeps 0xFFF, and 0xFFF << 16 = 0x0FFF0000.
    QTest::newRow("map_scale_1 cut to 12 bits") << "map_scale_01_0" << false << "map_scale_1" << 0x1FFF << 0xFFF
                                                << 0x0FFF0000u;
    // The end delay holds bits 15 to 19: 0x3F keeps 0x1F, and 0x1F << 15 = 0x000F8000.
    QTest::newRow("end delay cut to 5 bits") << "tdc_cali_timer" << false << "upi_cali_prc_end_delay" << 0x3F
                                             << 0x1F << 0x000F8000u;
    // tdc_bin_data holds bits 21 to 31: 0x7FF << 21 = 0xFFE00000.
    QTest::newRow("tdc_bin_data cut to 11 bits") << "tdc_raw_data_4" << false << "tdc_bin_data" << 0xFFF
                                                 << 0x7FF << 0xFFE00000u;
    // -1 as an int is all ones, and only the field's 11 bits are kept.
    QTest::newRow("tdc_bin_data_cali from -1") << "tdc_raw_data_cali" << false << "tdc_bin_data_cali" << -1
                                               << 0x7FF << 0xFFE00000u;
    // 0x12345 loses its bits above 16 and keeps 0x2345.
    QTest::newRow("cnt_tdc_std keeps 16 bits") << "cnt_tdc_std" << false << "cnt_tdc_std" << 0x12345 << 0x2345
                                               << 0x2345u;
    // upi_tdc_index sits above the one-bit mode field: 0xF << 1 = 0x1E.
    QTest::newRow("upi_tdc_index cut to 4 bits") << "tdc_cali_mode" << false << "upi_tdc_index" << 0x1F << 0xF
                                                 << 0x1Eu;
    // The fresh word is 0x8000. The value 2 has low bit 0, so the field reads 0, and since the
    // word drops to 0 this field must hold bit 15.
    QTest::newRow("upi_tdc_dll_en with 2") << "tdc_cfg" << true << "upi_tdc_dll_en" << 2 << 0 << 0u;
    // scale_hist holds bits 8 to 12: 0x1F << 8 = 0x1F00.
    QTest::newRow("scale_hist cut to 5 bits") << "tdc_delta_ctrl" << false << "scale_hist" << 0x3F << 0x1F
                                              << 0x1F00u;
    // From 0x1001, only bit 0 clears, which leaves scale_hist's 0x10 as 0x1000.
    QTest::newRow("delta_cali_en with 2") << "tdc_delta_ctrl" << true << "delta_cali_en" << 2 << 0 << 0x1000u;
    // The reset 0x382C has 0x8 in bits 8 to 11. Writing 0xF there gives 0x3F2C.
    QTest::newRow("i2c_fitr_depth cut to 4 bits") << "i2c_ctrl" << true << "i2c_fitr_depth" << 0x1F << 0xF
                                                  << 0x3F2Cu;
    // A 32-bit field reads back all ones, which the int return shows as -1.
    QTest::newRow("32-bit tdc_mode takes -1") << "tdc_mode_cfg" << false << "tdc_mode" << -1 << -1
                                              << 0xFFFFFFFFu;
    // Names that are no field of the register change nothing and read 0.
    QTest::newRow("KXM4417G field delta_manual_en") << "tdc_delta_ctrl" << true << "delta_manual_en" << 1 << 0
                                                    << 0x1001u;
    QTest::newRow("KXM4417G field upi_tdc_opcd_en") << "tdc_cfg" << true << "upi_tdc_opcd_en" << 1 << 0
                                                    << 0x8000u;
    QTest::newRow("KXM4417G field tdc_raw_id") << "tdc_raw_data_rd_0" << false << "tdc_raw_id" << 3 << 0 << 0u;
    // Names are matched exactly against the short names. Another class's field, the listed
    // "key.field" text, other letter case and a copy's key all miss, so the word stays at its
    // reset.
    QTest::newRow("field of another class") << "map_scale_01_0" << true << "map_scale_2" << 5 << 0
                                            << 0x02170119u;
    QTest::newRow("listed text") << "map_scale_cali_01" << true << "map_scale_cali_01.map_scale_cali_0" << 5
                                 << 0 << 0x02170119u;
    QTest::newRow("other letter case") << "map_scale_cali_01" << true << "MAP_SCALE_CALI_0" << 5 << 0
                                       << 0x02170119u;
    QTest::newRow("key of an indexed copy") << "map_scale_01_3" << true << "map_scale_01_3" << 5 << 0
                                            << 0x02170119u;
}

void TestKxm4417gDll::fieldWrite()
{
    QFETCH(QString, key);
    QFETCH(bool, fresh);
    QFETCH(QString, field);
    QFETCH(int, value);
    QFETCH(int, stored);
    QFETCH(quint32, word);

    RegisterBase *r = reg(key);
    QVERIFY(r);
    // Rows that are not fresh start from 0, so the expected word shows only the written field.
    if (!fresh)
        r->setValue(0);
    r->setFieldValue(field, value);
    QCOMPARE(r->getFieldValue(field), stored);
    QCOMPARE(r->getValue(), word);
}

void TestKxm4417gDll::fieldReads()
{
    RegisterBase *timer = reg("tdc_cali_timer");
    QVERIFY(timer);
    // The reset 0x0001B2EE splits into bits 0 to 10 = 0x2EE, bits 12 to 14 = 3 and bits 15 to 19 =
    // 3.
    QCOMPARE(timer->getFieldValue("upi_tdc_cali_timer"), 0x2EE);
    QCOMPARE(timer->getFieldValue("upi_cali_prc_start_delay"), 3);
    QCOMPARE(timer->getFieldValue("upi_cali_prc_end_delay"), 3);
    timer->setValue(0x000F8000);
    QCOMPARE(timer->getFieldValue("upi_tdc_cali_timer"), 0);
    QCOMPARE(timer->getFieldValue("upi_cali_prc_start_delay"), 0);
    QCOMPARE(timer->getFieldValue("upi_cali_prc_end_delay"), 0x1F);
    // Bit 11 lies between two fields and is dropped.
    timer->setValue(0x00000800);
    QCOMPARE(timer->getValue(), 0u);

    RegisterBase *delta = reg("tdc_delta_ctrl");
    QVERIFY(delta);
    QCOMPARE(delta->getFieldValue("delta_cali_en"), 1);
    QCOMPARE(delta->getFieldValue("scale_hist"), 0x10);
    // Bit 8 is scale_hist's lowest bit, so 0x100 reads as scale_hist 1 and clears delta_cali_en.
    delta->setValue(0x00000100);
    QCOMPARE(delta->getFieldValue("scale_hist"), 1);
    QCOMPARE(delta->getFieldValue("delta_cali_en"), 0);

    RegisterBase *cnt = reg("cnt_tdc_std");
    QVERIFY(cnt);
    QCOMPARE(cnt->getFieldValue("cnt_tdc_std"), 30000);
    // cnt_tdc_s_std is a KXM4417G field name, so it reads 0 here.
    QCOMPARE(cnt->getFieldValue("cnt_tdc_s_std"), 0);

    RegisterBase *raw = reg("tdc_raw_data_0");
    QVERIFY(raw);
    raw->setValue(0xFFFFFFFFu);
    QCOMPARE(raw->getFieldValue("tdc_raw_fine"), 0x1FF);
    QCOMPARE(raw->getFieldValue("tdc_raw_coarse"), 0xFFF);
    QCOMPARE(raw->getFieldValue("tdc_bin_data"), 0x7FF);
}

void TestKxm4417gDll::indexedCopiesKeepOwnValues()
{
    // Only copy 5 is written. Its neighbours keep their own reset field, 0x119, and their whole
    // word.
    RegisterBase *five = reg("map_scale_01_5");
    QVERIFY(five);
    five->setFieldValue("map_scale_0", 0x123);
    QCOMPARE(five->getFieldValue("map_scale_0"), 0x123);
    QCOMPARE(reg("map_scale_01_4")->getFieldValue("map_scale_0"), 0x119);
    QCOMPARE(reg("map_scale_01_6")->getFieldValue("map_scale_0"), 0x119);
    QCOMPARE(reg("map_scale_01_6")->getValue(), 0x02170119u);
}

void TestKxm4417gDll::invariantSweep()
{
    // Field layout, widths, writes and unknown names of every object; no shared address.
    const QStringList problems = ZirRegisterSweep::checkSuite(m_suite.get());
    // Only the first 20 problems are printed, to keep the failure message short.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 20).join('\n')));

    // What the 32-bit maps add: fixed members, own meta-object, resets within the fields.
    static const QRegularExpression indexedKey("^(.+)_(0|[1-9][0-9]*)$");
    for (const QString &key : m_suite->getRegisterNames()) {
        RegisterBase *r = reg(key);
        const QByteArray where = key.toLatin1();
        const char *at = where.constData();
        // Each object is one 4-byte unit with a 2-byte address, the same sizes commandTexts passes
        // to readCmd.
        QVERIFY2(r->m_units == 1 && r->m_unitBytes == 4 && r->m_addrBytes == 2, at);
        QVERIFY2(r->m_writeCode == "0300" && r->m_readCode == "0400", at);

        // The class is the key, or the key less "_n" for a copy of an indexed class.
        const QString cls = className(r);
        const QByteArray ownName = ("KXM4417G_DLL::" + cls).toLatin1();
        QVERIFY2(ownName == r->metaObject()->className(), at);
        const QRegularExpressionMatch m = indexedKey.match(key);
        QVERIFY2(cls == key || (m.hasMatch() && m.captured(1) == cls), at);
        QVERIFY2(qstrcmp(r->metaObject()->superClass()->className(), "RegisterBase") == 0, at);
        QVERIFY2(r->qt_metacast(ownName.constData()) == r, at);
        QVERIFY2(r->qt_metacast("RegisterBase") == r, at);
        QVERIFY2(!r->qt_metacast(("KXM4417G::" + cls).toLatin1().constData()), at);
        QVERIFY2(!r->qt_metacast("RegisterBasePro"), at);

        // The fresh field values are the reset word's.
        const quint32 reset = r->getValue();
        // The reset must set no bit outside the fields.
        QVERIFY2((reset & ~fullMask(r)) == 0, at);
        for (const QString &f : shortNames(r)) {
            const quint32 bits = ZirRegisterSweep::fieldBits(r, f);
            // The reset is written again before each read, so every field is read from the reset
            // word.
            r->setValue(reset);
            // A field's value is its bits shifted down by its lowest bit; for the start delay,
            // bits 0x7000 give (0x1B2EE & 0x7000) >> 12 = 3.
            const int lo = ZirRegisterSweep::lowestBit(bits);
            QVERIFY2(quint32(r->getFieldValue(f)) == (reset & bits) >> lo, qPrintable(key + "." + f));
        }

        // setValue keeps the field bits only, and setValue(0) clears every field.
        r->setValue(0xA5A5A5A5u);
        QVERIFY2(r->getValue() == (0xA5A5A5A5u & fullMask(r)), at);
        r->setValue(0);
        QVERIFY2(r->getValue() == 0, at);
    }
}

void TestKxm4417gDll::sharedKeysAndAddresses()
{

    const QStringList dllKeys = m_suite->getRegisterNames();
    QStringList shared, moved;
    int dllOnly = 0;
    for (const QString &key : dllKeys) {
        // Keys missing from the snapshot belong to this map alone and are only counted.
        if (!m_kxm4417g.contains(key)) {
            ++dllOnly;
            continue;
        }
        shared << key;
        const int here = reg(key)->m_address;
        const int there = m_kxm4417g.value(key).address;
        if (here == there)
            continue;
        moved << key;
        // A moved key must sit a fixed distance lower here; for example, cnt_tdc_std is at 0x66C
        // here and 0x6DC there, a gap of 0x70, and div_cfg is at 0x698 here and 0x76C there, a gap
        // of 0xD4.
        if (here >= 0x5B4 && here <= 0x66C)
            QVERIFY2(there - here == 0x70, qPrintable(key));
        else if (here >= 0x690 && here <= 0x6B8)
            QVERIFY2(there - here == 0xD4, qPrintable(key));
        else
            QFAIL(qPrintable(key + " moved outside the two blocks"));
    }
    // The counts add up as 286 shared + 145 own = 431, and 486 - 286 = 200 KXM4417G keys are
    // missing here.
    QCOMPARE(shared.size(), 286);
    QCOMPARE(shared.size() - moved.size(), 229);
    QCOMPARE(moved.size(), 57);
    QCOMPARE(dllOnly, 145);
    QCOMPARE(m_kxm4417g.size() - shared.size(), 200);

    // The two blocks, ends and sizes; both keep their order.
    int laser = 0, clock = 0;
    // Splits the moved keys at 0x690: 46 + 11 = 57.
    for (const QString &key : moved)
        (reg(key)->m_address < 0x690 ? laser : clock)++;
    QCOMPARE(laser, 46);
    QCOMPARE(clock, 11);
    QCOMPARE(m_kxm4417g.value("laser_cycles").address, 0x624);
    QCOMPARE(m_kxm4417g.value("cnt_tdc_std").address, 0x6DC);
    QCOMPARE(reg("cnt_tdc_std")->m_address, 0x66C);
    QCOMPARE(m_kxm4417g.value("project_id_cfg").address, 0x764);
    QCOMPARE(m_kxm4417g.value("tdc_mode_cfg").address, 0x78C);
    QCOMPARE(m_kxm4417g.value("div_cfg").address, 0x76C);
    QCOMPARE(reg("div_cfg")->m_address, 0x698);
    // Sorting the moved keys by either map's address gives the same list, so each block moved
    // without reordering.
    QStringList byHere = moved, byThere = moved;
    std::sort(byHere.begin(), byHere.end(),
              [this](const QString &a, const QString &b) { return reg(a)->m_address < reg(b)->m_address; });
    std::sort(byThere.begin(), byThere.end(), [this](const QString &a, const QString &b) {
        return m_kxm4417g.value(a).address < m_kxm4417g.value(b).address;
    });
    QCOMPARE(byHere, byThere);
    QCOMPARE(byHere.first(), QString("laser_cycles"));
    QCOMPARE(byHere.last(), QString("tdc_mode_cfg"));
}

void TestKxm4417gDll::changedClasses()
{

    // Every shared key has the namesake's fields, resets and mask, but for the seven changed classes.
    QSet<QString> changedSeen, sharedClasses;
    for (const QString &key : m_suite->getRegisterNames()) {
        if (!m_kxm4417g.contains(key))
            continue;
        RegisterBase *r = reg(key);
        const Snapshot &there = m_kxm4417g[key];
        const QString cls = className(r);
        QCOMPARE(there.cls, cls);
        sharedClasses.insert(cls);
        // A key counts as the same only if its fields, reset word and mask all match.
        const bool same = shortNames(r) == there.fields && r->getValue() == there.reset && fullMask(r) == there.mask;
        if (kChangedClasses.contains(cls)) {
            QVERIFY2(!same, qPrintable(key));
            changedSeen.insert(cls);
        } else {
            QVERIFY2(same, qPrintable(key));
        }
    }
    QCOMPARE(changedSeen.size(), kChangedClasses.size());
    // 181 classes are shared: 174 unchanged plus the 7 changed ones.
    QCOMPARE(sharedClasses.size(), 174 + 7);

    // These are the KXM4417G values that differ from the values resetAndMask expects here.
    // i2c_ctrl, which is not changed, shows an equal mask.
    QCOMPARE(m_kxm4417g.value("tdc_delta_ctrl").reset, 0x00000100u);
    QCOMPARE(m_kxm4417g.value("tdc_delta_ctrl").fields, QStringList({"delta_manual_en", "delta_cali_en"}));
    QCOMPARE(m_kxm4417g.value("tdc_cfg").reset, 0x00002000u);
    QCOMPARE(m_kxm4417g.value("tdc_cfg").mask, 0x00003FFFu);
    QCOMPARE(m_kxm4417g.value("tdc_raw_data_rd_0").fields,
             QStringList({"tdc_raw_data_up", "tdc_raw_empty", "tdc_raw_id", "tdc_bin_data"}));
    QCOMPARE(m_kxm4417g.value("cnt_tdc_std").fields, QStringList({"cnt_tdc_s_std", "cnt_tdc_f_std"}));
    QCOMPARE(m_kxm4417g.value("i2c_ctrl").mask, 0x0000FF7Fu);
}

void TestKxm4417gDll::classesOfOneMapOnly()
{
    QSet<QString> dllClasses;
    for (RegisterBase *r : m_suite->getRegisterList())
        dllClasses.insert(className(r));
    for (const QString &cls : kDllOnlyClasses)
        QVERIFY2(dllClasses.contains(cls), qPrintable(cls));
    for (const QString &cls : kKxm4417gOnlyClasses)
        QVERIFY2(!dllClasses.contains(cls), qPrintable(cls));
    QCOMPARE(kDllOnlyClasses.size(), 25);
    QCOMPARE(kKxm4417gOnlyClasses.size(), 26);

    QSet<QString> kxm4417gClasses;
    for (const Snapshot &s : m_kxm4417g)
        kxm4417gClasses.insert(s.cls);
    QCOMPARE(kxm4417gClasses.size(), 207);
    for (const QString &cls : kDllOnlyClasses)
        QVERIFY2(!kxm4417gClasses.contains(cls), qPrintable(cls));
    for (const QString &cls : kKxm4417gOnlyClasses)
        QVERIFY2(kxm4417gClasses.contains(cls), qPrintable(cls));
    // 206 - 181 = 25 classes are here alone and 207 - 181 = 26 are there alone, so the two lists
    // are complete.
    QCOMPARE(QSet<QString>(dllClasses).subtract(kxm4417gClasses).size(), 25);
    QCOMPARE(QSet<QString>(kxm4417gClasses).subtract(dllClasses).size(), 26);
}

void TestKxm4417gDll::sameWordDifferentMeaning()
{

    // The same word written to tdc_delta_ctrl of both maps sets different fields.
    ZirRegisterFactory *factory = ZirRegisterFactory::Instance(kKxm4417gType);
    RegisterBase *there = factory->getRegister("tdc_delta_ctrl");
    QVERIFY(there);
    // There, 0x100 is delta_cali_en, which is that map's reset word; here it is scale_hist's low
    // bit.
    there->setValue(0x00000100);
    QCOMPARE(there->getFieldValue("delta_cali_en"), 1);
    QCOMPARE(there->getFieldValue("scale_hist"), 0);
    there->setValue(m_kxm4417g.value("tdc_delta_ctrl").reset);

    RegisterBase *here = reg("tdc_delta_ctrl");
    here->setValue(0x00000100);
    QCOMPARE(here->getFieldValue("delta_cali_en"), 0);
    QCOMPARE(here->getFieldValue("scale_hist"), 1);

    // Each map's classes answer their own names only.
    QVERIFY(!there->qt_metacast("KXM4417G_DLL::tdc_delta_ctrl"));
    QVERIFY(!here->qt_metacast("KXM4417G::tdc_delta_ctrl"));
    QCOMPARE(there->qt_metacast("KXM4417G::tdc_delta_ctrl"), static_cast<void *>(there));
}

void TestKxm4417gDll::commandTexts_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("otherKey"); // the KXM4417G register at the same address
    QTest::addColumn<QString>("otherWrite");

    // Each row pairs a register with the KXM4417G register at the same address. The read text is
    // given once, so both maps must produce it, while the write texts follow each register's own
    // word.
    QTest::newRow("0x308") << "tdc_delta_ctrl" << "0400 0003 030804 0000" << "0300000703080401100000 0000"
                           << "tdc_delta_ctrl" << "0300000703080400010000 0000";
    QTest::newRow("0x38C") << "map_scale_01_0" << "0400 0003 038c04 0000" << "03000007038c0419011702 0000"
                           << "tdc_fine_sub_fix_0" << "03000007038c0402000000 0000";
    QTest::newRow("0x5B4") << "laser_cycles" << "0400 0003 05b404 0000" << "0300000705b4040a000000 0000"
                           << "fine_delta_6" << "0300000705b40400000000 0000";
    QTest::newRow("0x66C") << "cnt_tdc_std" << "0400 0003 066c04 0000" << "03000007066c0430750000 0000"
                           << "tdc_raw_data_7" << "03000007066c0400000000 0000";
    QTest::newRow("0x6B4") << "tdc_cfg" << "0400 0003 06b404 0000" << "0300000706b40400800000 0000"
                           << "tdc_raw_data_rd_9" << "0300000706b40400000000 0000";
    QTest::newRow("0x6B8") << "tdc_mode_cfg" << "0400 0003 06b804 0000" << "0300000706b80400000000 0000"
                           << "tdc_raw_data_rd_10" << "0300000706b80400000000 0000";
}

void TestKxm4417gDll::commandTexts()
{
    QFETCH(QString, key);
    QFETCH(QString, read);
    QFETCH(QString, write);
    QFETCH(QString, otherKey);
    QFETCH(QString, otherWrite);

    RegisterBase *r = reg(key);
    QVERIFY(r);
    // readCmd takes the 16-bit address and the byte count, m_units * m_unitBytes = 4.
    QCOMPARE(r->readCmd(quint16(r->m_address), r->m_units * r->m_unitBytes), read);
    QCOMPARE(r->writeValueCmd(), write);

    QVERIFY(m_kxm4417g.contains(otherKey));
    const Snapshot &other = m_kxm4417g[otherKey];
    QCOMPARE(other.address, r->m_address);
    RegisterBase *there = ZirRegisterFactory::Instance(kKxm4417gType)->getRegister(otherKey);
    QVERIFY(there);
    QCOMPARE(there->readCmd(quint16(there->m_address), there->m_units * there->m_unitBytes), read);
    QCOMPARE(there->writeValueCmd(), otherWrite);
}

void TestKxm4417gDll::wholeFactory()
{
    // Objects and namespace of every map the factory can hold; a map not yet in the build is absent.
    const struct {
        RegisterType type;
        int objects;
        const char *ns;
    } maps[] = {{RegisterTypeKxm4417, 98, "KXM4417::"},      {RegisterTypeKxs2265, 109, "KXS2265::"},
                {RegisterTypeLqr8843, 57, "LQR8843::"},      {RegisterTypeLqm6631, 73, "LQM6631::"},
                {RegisterTypeKxm4417gDll, 431, "KXM4417G_DLL::"}, {RegisterTypeKxm4417g, 486, "KXM4417G::"}};

    // One factory instance answers every type and reloads its suite for each one, so the pointer
    // from each Instance call must be the same.
    ZirRegisterFactory *factory = ZirRegisterFactory::Instance(kDllType);
    QVERIFY(factory);
    int present = 0, total = 0;
    for (const auto &map : maps) {
        QCOMPARE(ZirRegisterFactory::Instance(map.type), factory);
        const QStringList names = factory->getRegisterNames();
        const QList<RegisterBase *> list = factory->getRegisterList();
        QCOMPARE(list.size(), names.size());
        // An empty map is allowed only for a type other than the DLL one; it is logged and left
        // out of the totals.
        if (names.isEmpty()) {
            QVERIFY2(map.type != kDllType, "the KXM4417G_DLL suite is missing");
            QVERIFY(!factory->getRegister("i2c_ctrl"));
            qDebug() << Q_FUNC_INFO << "register type" << map.type << "not built";
            continue;
        }
        ++present;
        total += names.size();
        QCOMPARE(names.size(), map.objects);
        // Distinct pointers mean no two names share an object.
        QSet<const RegisterBase *> distinct;
        for (int i = 0; i < names.size(); ++i) {
            RegisterBase *r = factory->getRegister(names.at(i));
            QVERIFY2(r && r == list.at(i), qPrintable(names.at(i)));
            QVERIFY2(QString(r->metaObject()->className()).startsWith(map.ns), qPrintable(names.at(i)));
            distinct.insert(r);
        }
        QCOMPARE(distinct.size(), names.size());
    }
    qDebug() << Q_FUNC_INFO << present << "suites," << total << "register objects";
    // 98 + 109 + 57 + 73 + 431 + 486 = 1254. The sum is checked only when all six maps are
    // present.
    if (present == int(std::size(maps)))
        QCOMPARE(total, 1254);

    // No suite for type 6; the factory stays and the next valid type answers again.
    QCOMPARE(ZirRegisterFactory::Instance(RegisterTypeNone), factory);
    QVERIFY(!factory->getRegister("i2c_ctrl"));
    QVERIFY(factory->getRegisterNames().isEmpty());
    QVERIFY(factory->getRegisterList().isEmpty());
    // Switching back reloads the DLL suite, so the earlier lookups work again.
    ZirRegisterFactory::Instance(kDllType);
    QCOMPARE(factory->getRegisterNames().size(), kObjects);
    QCOMPARE(QString(factory->getRegister("i2c_ctrl")->metaObject()->className()),
             QString("KXM4417G_DLL::i2c_ctrl"));
}

// Supplies a main that runs the suite without a GUI application. The moc include is needed because
// the Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(TestKxm4417gDll)
#include "tst_kxm4417gdll.moc"
