/*
 * Checks the ZirRegisterKxs4417G register map against hand-written expectations: counts of keys
 * and classes, address ranges, key order, meta-object names and casts, reset words, field masks,
 * single-field reads and writes, and command texts. A fresh map is built before each test and
 * destroyed after it, so values written in one test never reach another. The anonymous-namespace
 * helpers supply what many tests share. kIndexed lists the classes the map instantiates several
 * times, nonZeroResets gives the expected reset word per class, and classOfKey turns a key into
 * its class. Most checks therefore run key, then expected class, then expected value. Each
 * data-driven check pairs a _data slot that fills rows with a slot of the same name that fetches
 * and checks one row at a time.
 */
#include "register/RegisterBase.h"
#include "register/ZirRegisterFactory.h"
#include "registers/kxm4417g/Kxm4417gRegisters.h"
#include "registers/kxm4417g/Kxm4417gTable.h"
#include "registers/kxm4417g/ZirRegisterKxs4417G.h"
#include "tests/register/ZirRegisterSweep.h"

#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <memory>

// The expected values below are written out by hand, apart from the map's tables, so that a slip
// in either one shows.
namespace {

// One class that the map holds several objects of; its copies are keyed by the class name, an
// underscore and the index.
struct IndexedClass
{
    // Short class name without the KXM4417G:: namespace; it is also the start of every copy's key,
    // as in "gpio_cfg_3".
    const char *name;
    // Number of objects of the class; indexedClasses checks that the key with index copies is
    // absent.
    int copies;
    // Byte address of copy 0; all copies sit one 4-byte word apart from there.
    int base;
};

// The indexed classes: copies n = 0 .. copies - 1 at base + 4n.
const IndexedClass kIndexed[] = {
    {"gpio_cfg", 8, 0x024},          {"io_drv_cfg", 2, 0x044},         {"adc_data_ch", 3, 0x0B0},
    {"adc_scan_que", 3, 0x0C0},      {"bank_hist_id", 16, 0x210},      {"spad_unit_mask", 10, 0x298},
    {"patt_man", 10, 0x2D8},         {"tdc_fine_abort", 16, 0x30C},    {"tdc_sub_fix", 16, 0x34C},
    {"tdc_fine_sub_fix", 64, 0x38C}, {"delta_distro_reg", 64, 0x48C},  {"fine_delta", 16, 0x59C},
    {"tdc_phase_skew", 16, 0x5E0},   {"tdc_raw_data", 16, 0x650},      {"tdc_raw_data_rd", 16, 0x690},
    {"tdc_trim_out", 4, 0x6E8},      {"tdc_trim_cfg", 4, 0x6FC},       {"tdc_scale_trim_out", 4, 0x710},
    {"tdc_scale_map_out", 4, 0x724}, {"tdc_scale_trim_cfg", 4, 0x738}, {"tdc_scale_map_cfg", 4, 0x74C},
};

// Reset words that are not 0, by class (every object of an indexed class has its class's word).
const QHash<QString, quint32> &nonZeroResets()
{
    // Function-local static, built on the first call and shared by every later caller. A class
    // missing here is expected to reset to 0 through value(cls, 0). Because the table is keyed by
    // class, one entry such as delta_distro_reg covers all 64 copies.
    static const QHash<QString, quint32> resets = {
        // 0x000 .. 0x0A8
        {"chip_info", 0x00000010}, {"csr_rst_cfg", 0x00000001}, {"i2c_ctrl", 0x0000382C},
        {"spi_ctrl", 0x00000410}, {"spi_trans_gap", 0x00000001}, {"mi_delimiter", 0x00000F0F},
        {"hist_delimiter", 0x0000F0F0}, {"gpio_cfg", 0x000020A1}, {"io_drv_cfg", 0x22222222},
        {"io_st_cfg", 0x0000FFFF}, {"core0_cfg", 0x00000010}, {"core0_boot_cfg", 0x1C000000},
        {"dbg_cfg_cfg", 0x00000004}, {"mcu_prep_clk_cfg", 0x000000F7}, {"mcu_prep_pd_cfg", 0x000003F7},
        {"mcu_prep_rst_cfg", 0x000003F7}, {"mcu_status_cfg", 0x00000008}, {"otp_start_cnt_cfg", 0x0BB80BB8},
        {"otp_prog_cfg", 0x03E80BB8}, {"otp_time_cfg", 0x14141388}, {"delimiter", 0x0000FF00},
        {"frame_zone_num", 0x00000003},
        // 0x764 .. 0x794
        {"div_cfg", 0x00288802}, {"mcu_div_cfg", 0x00020104}, {"crg_rst_cfg", 0x00000004},
        {"crg_clkgate_cfg", 0x00000010}, {"tdc_rst_cfg", 0x0001FFFF}, {"tdc_cfg", 0x00002000},
        {"tdc_unit_0", 0xFFFFFFFF}, {"tdc_unit_1", 0x0000FFFF},
        // 0x0AC .. 0x110
        {"adc_oper_mode", 0x00000008}, {"adc_clk_div", 0x00000064}, {"adc_smpl_mode", 0x0102040A},
        {"dac_data_incr", 0x00008064}, {"temp_comp_slope", 0x00000040}, {"fault_ov_ctrl", 0x00000001},
        {"adc_temp_hth", 0x000003FF}, {"adc_temp_lth", 0x000003FF},
        // 0x114 .. 0x194
        {"bin_max", 0x0007FF00}, {"cal_num", 0x1F1F1F1F}, {"sa_cfg0", 0x00000080}, {"sa_cfg1", 0x00000001},
        {"sa_range", 0x000807FF}, {"csum_thd", 0x00000064}, {"peak_thd", 0x00140014},
        {"dsp_cal_num", 0x00000080}, {"dsp_ctrl", 0x00030E03},
        {"fir_coef_cfg0", 0x00010001}, {"fir_coef_cfg1", 0x00010001}, {"fir_coef_cfg2", 0x00010001},
        {"fir_coef_cfg3", 0x00010001}, {"fir_coef_cfg4", 0x00010001}, {"fir_coef_cfg5", 0x00010001},
        {"fir_coef_cfg6", 0x00010001}, {"fir_coef_cfg7", 0x00010001}, {"fir_coef_cfg8", 0x00010001},
        {"fir_coef_cfg9", 0x00010001}, {"fir_coef_cfg10", 0x00010001}, {"fir_coef_cfg11", 0x00010001},
        {"fir_coef_cfg12", 0x00010001}, {"fir_coef_cfg13", 0x00010001}, {"fir_coef_cfg14", 0x00010001},
        {"fir_coef_cfg15", 0x00010001}, {"fir_coef_cfg16", 0x00000001},
        // 0x198 .. 0x208
        {"va_range0", 0x00400020}, {"va_range1", 0x00800060}, {"va_range2", 0x02000100},
        {"va_range3", 0x00000400}, {"va_scale_n", 0x55555555}, {"va_scale_k0", 0x04050607},
        {"va_scale_k1", 0x00010203},
        // 0x20C .. 0x28C
        {"bank_bin_max", 0x00000F00}, {"mi_ctrl", 0x00000003}, {"z_arix_max", 0x0000006F},
        {"z_range", 0x000000A7}, {"h_pam", 0x0000006F}, {"int_mask", 0x000FFFF0},
        // 0x290 .. 0x308
        {"spad_unit_mask", 0x000003FF}, {"spad_array_offset", 0x00000005}, {"spad_mode", 0x0000001F},
        {"hist_icg_mode", 0x00000002}, {"tdc_delta_ctrl", 0x00000100},
        // 0x30C .. 0x620
        {"tdc_fine_sub_fix", 0x00000002}, {"tdc_fine_sub_fix_cali", 0x00000002},
        {"delta_distro_reg", 0x021001C9}, {"delta_distro_reg_cali", 0x021001C9},
        {"tdc_phase_skew", 0x00000008}, {"tdc_phase_skew_cali", 0x00000008},
        // 0x624 .. 0x6D4
        {"laser_cycles", 0x0000000A}, {"laser_cycles_act", 0x00000007}, {"laser_rand_period", 0x00030000},
        {"laser_cnts_perfrm", 0x00013880},
        // 0x6D8 .. 0x760
        {"tdc_trim_mode", 0x00000280}, {"cnt_tdc_std", 0x03414BB8}, {"tdc_trim_timer", 0x037922EE},
        {"tdc_trim_cfg", 0x00000021}, {"ldd_tdc_trim_cfg", 0x00000021},
        {"tdc_scale_trim_cfg", 0x00000500}, {"ldd_tdc_scale_trim_cfg", 0x00000500},
        {"tdc_scale_map_cfg", 0x00000080}, {"ldd_tdc_scale_map_cfg", 0x00000080},
    };
    // Returning a reference lets callers iterate the hash without copying it; its range comments
    // follow the row order of addressRanges_data.
    return resets;
}

// The class a key belongs to: the indexed class for "class_n", else the key itself.
QString classOfKey(const QString &key)
{
    // Each indexed class's "name_" prefix is tried in table order, and the first one that has both
    // a matching prefix and a valid index decides the class.
    for (const IndexedClass &c : kIndexed) {
        const QString prefix = QLatin1String(c.name) + QLatin1Char('_');
        if (key.startsWith(prefix)) {
            bool ok = false;
            // toInt fails on any suffix that is not a whole number. For example
            // "tdc_raw_data_rd_3" against the prefix "tdc_raw_data_" leaves "rd_3", ok stays
            // false, and the loop goes on to reach tdc_raw_data_rd.
            const int n = key.mid(prefix.size()).toInt(&ok);
            // Rebuilding the key from n rejects spellings that toInt accepts: "gpio_cfg_03" parses
            // to 3 but rebuilds as "gpio_cfg_3", so it maps to itself. "gpio_cfg_8" fails n < 8
            // and also maps to itself.
            if (ok && n >= 0 && n < c.copies && key == prefix + QString::number(n))
                return QLatin1String(c.name);
        }
    }
    // Single registers, including keys that only look indexed such as "tdc_unit_0" or
    // "delta_distro_reg_cali", are their own class.
    return key;
}

// Full class name from Qt's meta-object, namespace included, e.g. "KXM4417G::gpio_cfg" for the
// object keyed gpio_cfg_7; the tests compare classes by this text.
QString metaClass(RegisterBase *reg)
{
    return QString::fromLatin1(reg->metaObject()->className());
}

} // namespace

// Every private slot is one Qt Test function. A slot ending in _data adds the rows, and the slot
// with the same name minus _data runs once for each row.
class TestRegistersKxm4417g : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so every check starts from
    // freshly reset objects.
    void init();
    // Runs after each test function or row and destroys the map built by init.
    void cleanup();

    void countsAndKeys();
    void addressRanges_data();
    void addressRanges();
    void keyOrder();
    void absentKeys_data();
    void absentKeys();
    void indexedClasses_data();
    void indexedClasses();
    void metaObjectNames();
    void metaCast();
    void resetWords();
    void fieldMasks_data();
    void fieldMasks();
    void invariantSweep();
    void fieldNameLists_data();
    void fieldNameLists();
    void fieldOperations_data();
    void fieldOperations();
    void indexedCopiesHoldTheirOwnValues();
    void standaloneIndexedObject();
    void commandTexts_data();
    void commandTexts();
    void destructionFreesEveryObject();
    void factoryType5();

private:
    // Looks a key up in m_suite; on a miss it logs the key and returns null.
    RegisterBase *reg(const QString &key);

    // Owns the map under test; it is null between cleanup and the next init.
    std::unique_ptr<ZirRegisterKxs4417G> m_suite;
};

void TestRegistersKxm4417g::init()
{
    // Any previous suite would be destroyed here, but cleanup has already reset it.
    m_suite = std::make_unique<ZirRegisterKxs4417G>();
}

void TestRegistersKxm4417g::cleanup()
{
    // Destroying the suite must also destroy each register it holds, as
    // destructionFreesEveryObject checks on its own instance.
    m_suite.reset();
}

RegisterBase *TestRegistersKxm4417g::reg(const QString &key)
{
    RegisterBase *r = m_suite->getRegister(key);
    // A miss is not fatal here; fieldNameLists, fieldOperations and commandTexts stop on a null
    // result through QVERIFY.
    if (!r)
        qDebug() << Q_FUNC_INFO << "no register" << key;
    return r;
}

// The map's size is fixed at 486 keys, with the name list and the object list agreeing.
void TestRegistersKxm4417g::countsAndKeys()
{
    const QStringList names = m_suite->getRegisterNames();
    QCOMPARE(names.size(), 486);
    // The set drops duplicates, so an equal size proves that all 486 keys are distinct.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 486);
    QCOMPARE(m_suite->getRegisterList().size(), 486);

    QSet<QString> classes;
    QSet<RegisterBase *> objects;
    for (RegisterBase *r : m_suite->getRegisterList()) {
        classes.insert(metaClass(r));
        objects.insert(r);
    }
    // The numbers agree: 486 objects minus the 300 indexed copies leaves 186 single registers, and
    // those 186 plus the 21 indexed classes make 207 classes.
    QCOMPARE(classes.size(), 207);
    // Distinct pointers show that no object is listed twice.
    QCOMPARE(objects.size(), 486);

    // The hand-written table is checked here too, so that a slip in kIndexed shows before other
    // tests rely on it.
    int indexedObjects = 0;
    for (const IndexedClass &c : kIndexed)
        indexedObjects += c.copies;
    QCOMPARE(int(std::size(kIndexed)), 21);
    // The copies add up as 8+2+3+3+16+10+10+16+16+64+64+16+16+16+16 plus six classes of 4, which
    // is 300.
    QCOMPARE(indexedObjects, 300);
}

// The ten rows split the word addresses into contiguous ranges. Their object counts add up to 486
// and their class counts to 207, matching countsAndKeys.
void TestRegistersKxm4417g::addressRanges_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("classes");
    QTest::addColumn<int>("objects");
    // 0x0A8 / 4 + 1 = 43 words. The 8 gpio_cfg copies and the 2 io_drv_cfg copies share 2 classes,
    // so there are 43 - 7 - 1 = 35 classes.
    QTest::newRow("system, interfaces, core, MCU, OTP") << 0x000 << 0x0A8 << 35 << 43;
    QTest::newRow("identification, clock, reset, TDC cfg") << 0x764 << 0x794 << 13 << 13;
    QTest::newRow("ADC, DAC, temperature, analog") << 0x0AC << 0x110 << 22 << 26;
    QTest::newRow("histogram output, SA, DSP, FIR") << 0x114 << 0x194 << 33 << 33;
    QTest::newRow("VA and calibration RAM") << 0x198 << 0x208 << 29 << 29;
    QTest::newRow("histogram bank, MI, interrupts") << 0x20C << 0x28C << 18 << 33;
    QTest::newRow("measurement control, SPAD, pattern") << 0x290 << 0x308 << 13 << 31;
    // (0x620 - 0x30C) / 4 + 1 = 198 words. Six indexed classes supply 16+16+64+64+16+16 = 192
    // copies, and six single registers bring the class count to 12.
    QTest::newRow("TDC fine, sub-fix, delta, phase skew") << 0x30C << 0x620 << 12 << 198;
    QTest::newRow("laser, frame timing, TDC raw data") << 0x624 << 0x6D4 << 15 << 45;
    QTest::newRow("TDC trim and scale") << 0x6D8 << 0x760 << 17 << 35;
}

void TestRegistersKxm4417g::addressRanges()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, classes);
    QFETCH(int, objects);

    QSet<QString> classNames;
    QSet<int> addresses;
    int count = 0;
    for (RegisterBase *r : m_suite->getRegisterList()) {
        // Both bounds are inclusive, so the registers at first and at last are counted.
        if (r->m_address < first || r->m_address > last)
            continue;
        ++count;
        classNames.insert(metaClass(r));
        addresses.insert(r->m_address);
    }
    QCOMPARE(count, objects);
    QCOMPARE(classNames.size(), classes);
    // The range is filled word by word, without gaps or shared addresses.
    QCOMPARE(addresses.size(), objects);
    // For 0x6D8..0x760 this is 0x88 / 4 + 1 = 35. With every address distinct, the count equals
    // the number of words in the range.
    QCOMPARE((last - first) / 4 + 1, objects);
}

void TestRegistersKxm4417g::keyOrder()
{
    const QStringList names = m_suite->getRegisterNames();
    QCOMPARE(names.first(), QStringLiteral("adc_clk_div"));
    QCOMPARE(names.last(), QStringLiteral("z_range"));
    // QString compares by UTF-16 code units, so index digits sort as text: "_10" comes before "_2"
    // because '1' < '2', which the next two checks pin down.
    QVERIFY(std::is_sorted(names.begin(), names.end()));
    QVERIFY(names.indexOf("delta_distro_reg_10") < names.indexOf("delta_distro_reg_2"));
    QVERIFY(names.indexOf("tdc_raw_data_15") < names.indexOf("tdc_raw_data_2"));

    // The register list follows the same order.
    const QList<RegisterBase *> list = m_suite->getRegisterList();
    // Position i of getRegisterList holds the same object that getRegister returns for names[i],
    // so both lists share one order.
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(list.at(i), m_suite->getRegister(names.at(i)));
}

// The rows mix indexed keys one past the last copy, class names without an index, a zero-padded
// index, single registers given an index they lack, wrong case, a field's full name, a namespaced
// class name and the empty key; each one must miss.
void TestRegistersKxm4417g::absentKeys_data()
{
    QTest::addColumn<QString>("key");
    for (const char *key : {"gpio_cfg_8", "delta_distro_reg_64", "io_drv_cfg_2", "bank_hist_id_16",
                            "spad_unit_mask_10", "patt_man_10", "tdc_trim_out_4", "tdc_scale_map_cfg_4",
                            "gpio_cfg", "delta_distro_reg", "gpio_cfg_03", "tdc_unit", "tdc_unit_2",
                            "fir_coef_cfg17", "mi_result_4", "va_range4", "I2C_CTRL", "i2c_ctrl.i2c_fitr_depth",
                            "KXM4417G::i2c_ctrl", ""})
        QTest::newRow(*key ? key : "empty") << QString::fromLatin1(key);
}

void TestRegistersKxm4417g::absentKeys()
{
    QFETCH(QString, key);
    QCOMPARE(m_suite->getRegister(key), static_cast<RegisterBase *>(nullptr));
    // A failed lookup must not add a key, so the count stays at 486.
    QCOMPARE(m_suite->getRegisterNames().size(), 486);
}

// One row per kIndexed entry, tagged with the class name.
void TestRegistersKxm4417g::indexedClasses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("base");
    for (const IndexedClass &c : kIndexed)
        QTest::newRow(c.name) << QString::fromLatin1(c.name) << c.copies << c.base;
}

void TestRegistersKxm4417g::indexedClasses()
{
    QFETCH(QString, name);
    QFETCH(int, copies);
    QFETCH(int, base);

    // Every copy of an indexed class shares this one meta-object name.
    const QString className = QStringLiteral("KXM4417G::") + name;
    int objects = 0;
    // The comparison adds as 0 or 1, so this counts the class's objects across the whole map
    // rather than only those reached by key.
    for (RegisterBase *r : m_suite->getRegisterList())
        objects += metaClass(r) == className;
    QCOMPARE(objects, copies);

    QStringList shortNames;
    for (int n = 0; n < copies; ++n) {
        const QString key = name + QLatin1Char('_') + QString::number(n);
        RegisterBase *r = reg(key);
        QVERIFY2(r, qPrintable(key));
        QCOMPARE(metaClass(r), className);
        // For example tdc_fine_sub_fix_40 must sit at 0x38C + 160 = 0x42C.
        QCOMPARE(r->m_address, base + 4 * n);
        QVERIFY(!r->m_fieldNames.isEmpty());
        QStringList names;
        for (const QString &entry : r->m_fieldNames) {
            QVERIFY2(entry.startsWith(key + QLatin1Char('.')), qPrintable(entry));
            // Each entry is "key.field"; the short name after the dot is kept so it can be
            // compared with copy 0.
            names << entry.mid(key.size() + 1);
        }
        // Copy 0 fixes the expected list, and each later copy must carry the same short names in
        // the same order.
        if (n == 0)
            shortNames = names;
        QCOMPARE(names, shortNames);
        // A fresh copy holds its class's reset word, or 0 when the class has no entry.
        QCOMPARE(r->getValue(), nonZeroResets().value(name, 0));
    }
    // One past the last copy must be absent, e.g. "patt_man_10" for the 10 copies of patt_man.
    QCOMPARE(m_suite->getRegister(name + QLatin1Char('_') + QString::number(copies)),
             static_cast<RegisterBase *>(nullptr));
}

void TestRegistersKxm4417g::metaObjectNames()
{
    // Every object's class: its key, or for an indexed copy the indexed class.
    const QStringList names = m_suite->getRegisterNames();
    for (const QString &key : names) {
        RegisterBase *r = reg(key);
        const QMetaObject *mo = r->metaObject();
        // classOfKey gives the expected class for every key, whether single or indexed.
        QCOMPARE(QString::fromLatin1(mo->className()), QStringLiteral("KXM4417G::") + classOfKey(key));
        QVERIFY(mo->superClass());
        QCOMPARE(mo->superClass()->className(), "RegisterBase");
        // Equal counts mean that neither the class nor RegisterBase adds signals, slots, invokable
        // methods or properties beyond QObject's.
        QCOMPARE(mo->methodCount(), QObject::staticMetaObject.methodCount());
        QCOMPARE(mo->propertyCount(), QObject::staticMetaObject.propertyCount());
        QCOMPARE(mo->enumeratorCount(), 0);
        QCOMPARE(mo->classInfoCount(), 0);
    }
    // Keys that look indexed but are classes of their own.
    for (const char *key : {"tdc_unit_0", "tdc_unit_1", "mi_result_0", "mi_result_3", "fir_coef_cfg0",
                            "fir_coef_cfg16", "va_range0", "va_range3", "hist_out_cfg0", "va_scale_k1"})
        QCOMPARE(metaClass(reg(key)), QStringLiteral("KXM4417G::") + key);
    // staticMetaObject gives the name without an instance, tying the C++ type
    // KXM4417G::delta_distro_reg to the registered class name.
    QCOMPARE(KXM4417G::delta_distro_reg::staticMetaObject.className(), "KXM4417G::delta_distro_reg");
}

void TestRegistersKxm4417g::metaCast()
{
    RegisterBase *r = reg("i2c_ctrl");
    // qt_metacast returns the object's own address for its class name and for each base class up
    // to QObject.
    QCOMPARE(r->qt_metacast("KXM4417G::i2c_ctrl"), static_cast<void *>(r));
    QCOMPARE(r->qt_metacast("RegisterBase"), static_cast<void *>(r));
    QCOMPARE(r->qt_metacast("QObject"), static_cast<void *>(r));
    // Names must match exactly, so another namespace, an unrelated name, lowercase or null all
    // give nullptr.
    QCOMPARE(r->qt_metacast("KXM4417G_DLL::i2c_ctrl"), nullptr);
    QCOMPARE(r->qt_metacast("RegisterBasePro"), nullptr);
    QCOMPARE(r->qt_metacast("kxm4417g::i2c_ctrl"), nullptr);
    QCOMPARE(r->qt_metacast(nullptr), nullptr);
    // qobject_cast accepts the object's own class and rejects a sibling class of the same map.
    QVERIFY(qobject_cast<KXM4417G::i2c_ctrl *>(r));
    QVERIFY(!qobject_cast<KXM4417G::spi_ctrl *>(r));
    // An indexed copy casts to its class even though its key carries an index.
    QVERIFY(qobject_cast<KXM4417G::gpio_cfg *>(reg("gpio_cfg_7")));
}

void TestRegistersKxm4417g::resetWords()
{
    int nonZero = 0;
    const QStringList names = m_suite->getRegisterNames();
    for (const QString &key : names) {
        RegisterBase *r = reg(key);
        const QString cls = classOfKey(key);
        // The expectation comes from the class, so all 64 delta_distro_reg copies expect the same
        // word.
        const quint32 expected = nonZeroResets().value(cls, 0);
        // The comparison adds as 0 or 1, counting objects whose expected reset word is non-zero.
        nonZero += expected != 0;
        // On a mismatch the message shows the key and both words as 8 lowercase hex digits, e.g.
        // "i2c_ctrl: reset 0x00000000, expected 0x0000382c".
        if (r->getValue() != expected)
            QFAIL(qPrintable(QStringLiteral("%1: reset 0x%2, expected 0x%3")
                                 .arg(key).arg(r->getValue(), 8, 16, QLatin1Char('0'))
                                 .arg(expected, 8, 16, QLatin1Char('0'))));
        // Every object is one 4-byte unit with a 2-byte address and the command codes "0300" and
        // "0400"; commandTexts sees those codes at the start of its texts.
        QCOMPARE(r->m_units, quint16(1));
        QCOMPARE(r->m_unitBytes, 4);
        QCOMPARE(r->m_addrBytes, 2);
        QCOMPARE(r->m_writeCode, QStringLiteral("0300"));
        QCOMPARE(r->m_readCode, QStringLiteral("0400"));
    }
    // Every non-zero entry names a class of the map.
    for (auto it = nonZeroResets().cbegin(); it != nonZeroResets().cend(); ++it) {
        // An indexed class has no object keyed by its bare name (absentKeys checks "gpio_cfg"), so
        // its entry is matched against kIndexed instead.
        const bool indexed = std::any_of(std::begin(kIndexed), std::end(kIndexed),
                                         [&](const IndexedClass &c) { return it.key() == QLatin1String(c.name); });
        QVERIFY2(indexed || m_suite->getRegister(it.key()), qPrintable(it.key()));
    }
    // 92 single registers and the 176 copies of gpio_cfg, io_drv_cfg, spad_unit_mask,
    // tdc_fine_sub_fix, delta_distro_reg, tdc_phase_skew and the three trim and scale cfg classes.
    QCOMPARE(nonZero, 92 + 8 + 2 + 10 + 64 + 64 + 16 + 3 * 4);
}

// Each row names a class and the word read back after writing all ones to it; bits outside that
// mask belong to no field and are dropped.
void TestRegistersKxm4417g::fieldMasks_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<quint32>("mask");
    const QList<QPair<const char *, quint32>> masks = {
        {"i2c_ctrl", 0x0000FF7F}, {"io_drv_cfg", 0x77777777}, {"mcu_clk_cfg", 0xFFFF0FFF},
        {"spi_ctrl", 0x0001FFFF}, {"delimiter", 0x0001FFFF}, {"gpio_cfg", 0x00003FFF},
        {"core0_hart_id_cfg", 0x000003FF}, {"otp_cfg", 0x00007FFF}, {"i2c_acc_result_ram_cmd", 0x00007FFF},
        {"result_acc_mask", 0x000FFFFF}, {"core0_boot_cfg", 0xFFFFFFFF}, {"otp_wr_cfg", 0xFFFFFFFF},
        {"otp_rd_cfg", 0xFFFFFFFF}, {"otp_start_cnt_cfg", 0xFFFFFFFF}, {"otp_prog_cfg", 0xFFFFFFFF},
        {"otp_time_cfg", 0xFFFFFFFF},
        {"otp_auto_rd_cfg", 0x0F1F3FFF}, {"div_cfg", 0xFF7FFFFF}, {"mcu_div_cfg", 0x00FFFF07},
        {"osc_sel", 0x000001FF}, {"crg_rst_cfg", 0x00000007}, {"crg_clkgate_cfg", 0x0000001F},
        {"tvco_sel_cfg", 0x0000007F}, {"tdc_rst_cfg", 0x0001FFFF}, {"tdc_cfg", 0x00003FFF},
        {"tdc_unit_1", 0x0000FFFF}, {"project_id_cfg", 0xFFFFFFFF}, {"tdc_mode_cfg", 0xFFFFFFFF},
        {"tdc_unit_0", 0xFFFFFFFF},
        {"adc_dac_en", 0x00010101}, {"adc_oper_mode", 0x0000015F}, {"adc_smpl_mode", 0x070F0FFF},
        {"dac_data_incr", 0x000083FF},
        {"hist_out_cfg0", 0xF7FF07FF}, {"bin_max", 0x0007FF07}, {"ldd_cali_val", 0x7FFF7FFF},
        {"dsp_ctrl", 0x0007FFFF}, {"cal_num", 0xFFFFFFFF},
        {"va_scale_k0", 0x3F3F3F3F}, {"va_range0", 0x07FF07FF}, {"va_range3", 0x000007FF},
        {"va_init", 0x0FFF03FF}, {"trim_skew", 0x0000007F}, {"va_scale_n", 0xFFFFFFFF},
        {"hist_bank_cfg", 0x8FFF7FFF}, {"int_alm", 0x001FFFFF}, {"mi_ctrl", 0x00000133},
        {"mi_result_0", 0x00008FFF}, {"mi_result_3", 0x0000BFFF}, {"bank_bin_max", 0x00000FFF},
        {"h_pam", 0x0000007F},
        {"mcr", 0x00000107}, {"spad_mode", 0x0000011F}, {"spad_en_mode", 0x00000160},
        {"patt_man_ctrl", 0x0000010F}, {"tdc_delta_ctrl", 0x00000101}, {"spad_array_offset", 0x0000000F},
        {"patt_seq_bm", 0x0000FFFF}, {"spad_unit_mask", 0x000003FF}, {"patt_man", 0x000003FF},
        {"hist_icg_mode", 0x00000007}, {"hard_start_en", 0x00000001}, {"tdc_trim_aft_en", 0x00000001},
        {"tdc_fine_abort", 0x00000101}, {"tdc_fine_cali_abort", 0x00000101}, {"tdc_sub_fix", 0x000000FF},
        {"tdc_sub_fix_cali", 0x000000FF}, {"fine_delta_cali", 0x000000FF}, {"tdc_phase_skew_cali", 0x000000FF},
        {"tdc_fine_sub_fix", 0x00000007}, {"tdc_fine_sub_fix_cali", 0x00000007},
        {"delta_distro_reg", 0x03FF03FF}, {"delta_distro_reg_cali", 0x03FF03FF},
        {"fine_delta", 0xFFFFFFFF}, {"tdc_phase_skew", 0xFFFFFFFF},
        {"laser_rand_period", 0x000F0701}, {"laser_cnts_perfrm", 0x00FFFFFF}, {"full_frame_period", 0x00001FFF},
        {"sub_frame_period", 0x000003FF}, {"time_us_prescale", 0x00000007}, {"tdc_raw_data", 0x01FF3FFF},
        {"tdc_raw_data_cali", 0x01FF3FFF}, {"tdc_raw_data_rd", 0x07FF0303}, {"tdc_vld_cali", 0x0007FF01},
        {"tdc_trim_mode", 0x00001FFF}, {"cnt_tdc_std", 0x0FFFFFFF}, {"tdc_trim_timer", 0x07FFFFFF},
        {"tdc_trim_ctrl", 0x0000007F}, {"tdc_trim_out", 0x000FFFFF}, {"ldd_tdc_trim_out", 0x000FFFFF},
        {"tdc_trim_cfg", 0x0000003F}, {"ldd_tdc_trim_cfg", 0x0000003F},
        {"tdc_scale_trim_out", 0x00001FFF}, {"ldd_tdc_scale_trim_out", 0x00001FFF},
        {"tdc_scale_map_out", 0x00001FFF}, {"ldd_tdc_scale_map_out", 0x00001FFF},
        {"tdc_scale_trim_cfg", 0x00001FFF}, {"ldd_tdc_scale_trim_cfg", 0x00001FFF},
        {"tdc_scale_map_cfg", 0x00001FFF}, {"ldd_tdc_scale_map_cfg", 0x00001FFF}, {"tdc_cfg_wi", 0x00000007},
    };
    // Rows are tagged by class name so that a failure names the class.
    for (const auto &m : masks)
        QTest::newRow(m.first) << QString::fromLatin1(m.first) << m.second;
}

void TestRegistersKxm4417g::fieldMasks()
{
    QFETCH(QString, cls);
    QFETCH(quint32, mask);
    int objects = 0;
    for (RegisterBase *r : m_suite->getRegisterList()) {
        // Every object of the class is checked, e.g. all 64 delta_distro_reg copies against
        // 0x03FF03FF.
        if (metaClass(r) != QStringLiteral("KXM4417G::") + cls)
            continue;
        ++objects;
        // setValue keeps only field bits: for mi_ctrl, 0xFFFFFFFF reads back as 0x00000133.
        r->setValue(0xFFFFFFFFu);
        QCOMPARE(r->getValue(), mask);
        // Writing 0 must clear every bit, so no bit is held at 1.
        r->setValue(0);
        QCOMPARE(r->getValue(), 0u);
    }
    // Without this, a class name missing from the map would pass with zero objects.
    QVERIFY(objects > 0);
}

void TestRegistersKxm4417g::invariantSweep()
{
    // Field bits ascending, contiguous and disjoint; setValue(getValue()) changes nothing;
    // setFieldValue cuts to the width and touches only its field; unknown names do nothing.
    const QStringList problems = ZirRegisterSweep::checkSuite(m_suite.get());
    // Only the first 20 problems are printed, one per line, to keep the failure message short.
    QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 20).join(QLatin1Char('\n'))));

    // 32-bit fields read back as their raw bits, as a signed int.
    int wideFields = 0;
    for (RegisterBase *r : m_suite->getRegisterList()) {
        // The register's key is the text before the first dot of its first field name; for an
        // indexed copy this is the copy's own key.
        const QString key = r->m_fieldNames.first().section(QLatin1Char('.'), 0, 0);
        for (const QString &entry : r->m_fieldNames) {
            const QString name = entry.mid(key.size() + 1);
            // Only fields whose bits cover the whole 32-bit word are exercised here.
            if (ZirRegisterSweep::fieldBits(r, name) != 0xFFFFFFFFu)
                continue;
            ++wideFields;
            r->setValue(0x80000001u);
            // 0x80000001 comes back as the int -2147483647, so a full-width field returns its raw
            // bits with no masking or sign change.
            QCOMPARE(r->getFieldValue(name), int(0x80000001u));
            r->setFieldValue(name, -2);
            // -2 is stored as its two's-complement bits, 0xFFFFFFFE.
            QCOMPARE(r->getValue(), 0xFFFFFFFEu);
            QCOMPARE(r->getFieldValue(name), -2);
        }
    }
    // core0_boot_cfg, otp_wr_cfg, otp_rd_cfg, project_id_cfg, tdc_mode_cfg, tdc_unit_0,
    // 16 fine_delta and 16 tdc_phase_skew.
    QCOMPARE(wideFields, 6 + 16 + 16);

    // Fields at their positions: a walking bit lands in at most one field and reads back as 1
    // or as its place value inside that field.
    RegisterBase *r = reg("io_drv_cfg_0");
    // Every nibble of 0x12345670 is at most 7, so the word survives io_drv_cfg's mask 0x77777777
    // unchanged.
    r->setValue(0x12345670u);
    // drv_s_i reads nibble i, so drv_s_0 reads nibble 0 (0), drv_s_1 reads 7 and so on up to
    // drv_s_7, which reads 1.
    const int drv[] = {0, 7, 6, 5, 4, 3, 2, 1};
    for (int i = 0; i < 8; ++i)
        QCOMPARE(r->getFieldValue(QStringLiteral("drv_s_%1").arg(i)), drv[i]);
}

// Each row gives a key's complete field-name list in order. The prefix is the object's own key, so
// indexed copies carry their index, and a field's name need not repeat the key's spelling, as with
// z_arix_min.
void TestRegistersKxm4417g::fieldNameLists_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("i2c_ctrl") << "i2c_ctrl"
        << QStringList{"i2c_ctrl.i2c_slave_address", "i2c_ctrl.i2c_fitr_depth", "i2c_ctrl.i2c_sda_hold",
                       "i2c_ctrl.i2c_cfg_change"};
    QTest::newRow("spi_trans_gap") << "spi_trans_gap" << QStringList{"spi_trans_gap.spi_trans_gap"};
    QTest::newRow("delimiter") << "delimiter" << QStringList{"delimiter.delimiter", "delimiter.delimiter_mode"};
    QTest::newRow("gpio_cfg_3") << "gpio_cfg_3"
        << QStringList{"gpio_cfg_3.func_sel", "gpio_cfg_3.use_gpio_func", "gpio_cfg_3.use_cfg_io",
                       "gpio_cfg_3.drv_s", "gpio_cfg_3.pull_up", "gpio_cfg_3.pull_down", "gpio_cfg_3.pad_ie",
                       "gpio_cfg_3.pad_oe", "gpio_cfg_3.pad_od_mode", "gpio_cfg_3.pad_od_value",
                       "gpio_cfg_3.pad_st_en"};
    QTest::newRow("mcu_status_cfg") << "mcu_status_cfg"
        << QStringList{"mcu_status_cfg.core0_sysrstreq_req_d", "mcu_status_cfg.iwdg0_WDOGRES_req_d",
                       "mcu_status_cfg.por_rst_n_req_d", "mcu_status_cfg.sys_rst_n_in_req_d"};
    QTest::newRow("adc_data_ch_2") << "adc_data_ch_2" << QStringList{"adc_data_ch_2.adc_data_ch"};
    QTest::newRow("cali_ctrl") << "cali_ctrl"
        << QStringList{"cali_ctrl.cali_auto_data_en", "cali_ctrl.cali_ldd_data_en", "cali_ctrl.cali_man_data_en",
                       "cali_ctrl.cali_auto_work"};
    QTest::newRow("mi_ctrl") << "mi_ctrl"
        << QStringList{"mi_ctrl.mi_mode", "mi_ctrl.pixel_mode", "mi_ctrl.chip_ori", "mi_ctrl.mi_en"};
    QTest::newRow("z_arix_min") << "z_arix_min" << QStringList{"z_arix_min.z_axis_min"};
    QTest::newRow("bank_hist_id_15") << "bank_hist_id_15" << QStringList{"bank_hist_id_15.bank_hist_id"};
    QTest::newRow("mcr") << "mcr" << QStringList{"mcr.mstart", "mcr.msgl", "mcr.mdebug", "mcr.mhalt"};
    QTest::newRow("spad_en_mode") << "spad_en_mode"
        << QStringList{"spad_en_mode.spad_en_man", "spad_en_mode.spad_en_pol", "spad_en_mode.spad_en_idle_mode"};
    QTest::newRow("tdc_fine_cali_abort") << "tdc_fine_cali_abort"
        << QStringList{"tdc_fine_cali_abort.tdc_fine_cali_abort", "tdc_fine_cali_abort.tdc_fine_cali_abort_en"};
    QTest::newRow("delta_distro_reg_10") << "delta_distro_reg_10"
        << QStringList{"delta_distro_reg_10.delta_distro_reg0", "delta_distro_reg_10.delta_distro_reg1",
                       "delta_distro_reg_10.delta_distro_reg2", "delta_distro_reg_10.delta_distro_reg3"};
    QTest::newRow("delta_distro_reg_cali") << "delta_distro_reg_cali"
        << QStringList{"delta_distro_reg_cali.delta_distro_reg_cali0", "delta_distro_reg_cali.delta_distro_reg_cali1",
                       "delta_distro_reg_cali.delta_distro_reg_cali2", "delta_distro_reg_cali.delta_distro_reg_cali3"};
    QTest::newRow("tdc_raw_data_rd_15") << "tdc_raw_data_rd_15"
        << QStringList{"tdc_raw_data_rd_15.tdc_raw_data_up", "tdc_raw_data_rd_15.tdc_raw_empty",
                       "tdc_raw_data_rd_15.tdc_raw_id", "tdc_raw_data_rd_15.tdc_bin_data"};
    QTest::newRow("tdc_trim_out_1") << "tdc_trim_out_1"
        << QStringList{"tdc_trim_out_1.upi_tdc_trim_f_out", "tdc_trim_out_1.upi_tdc_cnt_f_out"};
    QTest::newRow("ldd_tdc_trim_out") << "ldd_tdc_trim_out"
        << QStringList{"ldd_tdc_trim_out.upi_tdc_trim_f_out_ldd", "ldd_tdc_trim_out.upi_tdc_cnt_f_out_ldd"};
    QTest::newRow("tdc_cfg_wi") << "tdc_cfg_wi"
        << QStringList{"tdc_cfg_wi.upi_map_scale_cfg_wr", "tdc_cfg_wi.upi_tdc_trim_f_cfg_wr",
                       "tdc_cfg_wi.upi_trim_scale_cfg_wr"};
    QTest::newRow("tdc_unit_0") << "tdc_unit_0" << QStringList{"tdc_unit_0.tdc_unit_en_low"};
}

void TestRegistersKxm4417g::fieldNameLists()
{
    QFETCH(QString, key);
    QFETCH(QStringList, names);
    RegisterBase *r = reg(key);
    QVERIFY(r);
    // QStringList comparison checks order as well as content.
    QCOMPARE(r->m_fieldNames, names);
}

void TestRegistersKxm4417g::fieldOperations_data()
{
    // start: the word given with setValue first, or -1 for a freshly built object. Then an
    // optional setFieldValue(setName, setValue); then getFieldValue(getName) and getValue.
    QTest::addColumn<QString>("key");
    // qint64 lets -1 mark a fresh object while any 32-bit word, 0xFFFFFFFF included, still fits.
    QTest::addColumn<qint64>("start");
    QTest::addColumn<QString>("setName");
    QTest::addColumn<int>("setValue");
    QTest::addColumn<QString>("getName");
    QTest::addColumn<int>("got");
    QTest::addColumn<quint32>("word");
    const qint64 fresh = -1;
    // Returns the new row by reference so each line can chain its values with <<.
    auto row = [](const char *tag) -> QTestData & { return QTest::newRow(tag); };

    // i2c_ctrl resets to 0x382C. Writing 0x1F to the 4-bit i2c_fitr_depth at bits 8..11 keeps 0xF,
    // giving 0x3F2C.
    row("i2c_fitr_depth cut") << "i2c_ctrl" << fresh << "i2c_fitr_depth" << 0x1F << "i2c_fitr_depth" << 0xF << 0x00003F2Cu;
    // The full "key.field" text from m_fieldNames is not taken as a field name, and this row and
    // the next show that names are case-sensitive: both leave the reset word and read 0.
    row("i2c full name") << "i2c_ctrl" << fresh << "i2c_ctrl.i2c_fitr_depth" << 0 << "i2c_ctrl.i2c_fitr_depth" << 0 << 0x0000382Cu;
    row("i2c capitals") << "i2c_ctrl" << fresh << "I2C_FITR_DEPTH" << 0 << "I2C_FITR_DEPTH" << 0 << 0x0000382Cu;
    // A 32-bit field stores -1 as all ones and reads it back as -1.
    row("reset vector -1") << "core0_boot_cfg" << fresh << "core0_reset_vector_reg" << -1 << "core0_reset_vector_reg" << -1 << 0xFFFFFFFFu;
    // 0x88888888 sets only bit 3 of each nibble, which no drv_s field holds, so the whole word
    // reads 0.
    row("io_drv between fields") << "io_drv_cfg_0" << qint64(0x88888888) << "" << 0 << "drv_s_0" << 0 << 0u;
    row("io_drv drv_s_1") << "io_drv_cfg_0" << qint64(0x12345670) << "" << 0 << "drv_s_1" << 7 << 0x12345670u;
    row("io_drv drv_s_7") << "io_drv_cfg_0" << qint64(0x12345670) << "" << 0 << "drv_s_7" << 1 << 0x12345670u;
    // drv_s_3 holds bits 12..14, so 0xF is cut to 7 and the word becomes 0x7000.
    row("io_drv_cfg_1 drv_s_3") << "io_drv_cfg_1" << qint64(0) << "drv_s_3" << 0xF << "drv_s_3" << 7 << 0x00007000u;
    // Bits 12..15 are the gap in mcu_clk_cfg's mask 0xFFFF0FFF.
    row("mcu_clk gap") << "mcu_clk_cfg" << qint64(0x0000F000) << "" << 0 << "clkdiv_udma0_clk_i_n" << 0 << 0u;
    row("qspi_xip0 divider") << "mcu_clk_cfg" << qint64(0) << "clkdiv_qspi_xip0_clk_i_n" << 0x1F << "clkdiv_qspi_xip0_clk_i_n" << 0xF << 0x000F0000u;
    // recv_data is 16 bits wide, so 0x12345 keeps 0x2345.
    row("recv_data") << "spi_recv_data" << qint64(0) << "recv_data" << 0x12345 << "recv_data" << 0x2345 << 0x00002345u;
    row("hart id") << "core0_hart_id_cfg" << qint64(0) << "core0_hart_id_reg" << 0x7FF << "core0_hart_id_reg" << 0x3FF << 0x000003FFu;
    row("otp_addr") << "otp_cfg" << qint64(0) << "otp_addr" << 0x3FF << "otp_addr" << 0x1FF << 0x000001FFu;
    row("intf_mode") << "spi_ctrl" << qint64(0) << "intf_mode" << 7 << "intf_mode" << 3 << 0x0000C000u;
    // A 1-bit field keeps only bit 0 of what is written: 2 stores 0, clearing the reset value 1.
    row("csr_rst_n bit 0") << "csr_rst_cfg" << fresh << "csr_rst_n" << 2 << "csr_rst_n" << 0 << 0u;
    // pull_up is bit 7 of gpio_cfg_5, and 3 is cut to 1, giving 0x80.
    row("pull_up bit 0") << "gpio_cfg_5" << qint64(0) << "pull_up" << 3 << "pull_up" << 1 << 0x00000080u;
    row("otp_pdin -1") << "otp_wr_cfg" << fresh << "otp_pdin" << -1 << "otp_pdin" << -1 << 0xFFFFFFFFu;
    // A field named like its own register is reached by that short name.
    row("spi_trans_gap own name") << "spi_trans_gap" << fresh << "" << 0 << "spi_trans_gap" << 1 << 0x00000001u;
    row("spi_trans_gap list text") << "spi_trans_gap" << fresh << "spi_trans_gap.spi_trans_gap" << 0 << "spi_trans_gap.spi_trans_gap" << 0 << 0x00000001u;
    // The lower-case spelling matches nothing, so 0xF stays; the exact name in the next row clears
    // bit 1, giving 0xD.
    row("WDOGRES lower case") << "mcu_status_cfg" << qint64(0xF) << "iwdg0_wdogres_req_d" << 0 << "iwdg0_wdogres_req_d" << 0 << 0x0000000Fu;
    row("WDOGRES") << "mcu_status_cfg" << qint64(0xF) << "iwdg0_WDOGRES_req_d" << 0 << "iwdg0_WDOGRES_req_d" << 0 << 0x0000000Du;

    // Bit 23 is the gap in div_cfg's mask 0xFF7FFFFF.
    row("div_cfg bit 23") << "div_cfg" << qint64(1 << 23) << "" << 0 << "cp_divider" << 0 << 0u;
    row("div_cfg bit 24") << "div_cfg" << qint64(1 << 24) << "" << 0 << "clk_out_divider" << 1 << 0x01000000u;
    // clk_out_divider is the top byte: 0x1FF is cut to 0xFF, giving 0xFF000000.
    row("clk_out_divider") << "div_cfg" << qint64(0) << "clk_out_divider" << 0x1FF << "clk_out_divider" << 0xFF << 0xFF000000u;
    row("rtc_lvl1_divider") << "mcu_div_cfg" << qint64(0) << "rtc_lvl1_divider" << 0x1FF << "rtc_lvl1_divider" << 0xFF << 0x0000FF00u;
    row("otp_trim_bg") << "otp_auto_rd_cfg" << qint64(0) << "otp_trim_bg" << 0x3F << "otp_trim_bg" << 0x1F << 0x001F0000u;
    row("laser_width") << "tdc_cfg" << qint64(0) << "laser_width" << 0x3F << "laser_width" << 0x1F << 0x00001F00u;
    row("tvco_sel") << "tvco_sel_cfg" << qint64(0) << "tvco_sel" << 0xFF << "tvco_sel" << 0x7F << 0x0000007Fu;
    // rst_tdc_pll_n holds the low 16 bits, so 0x1FFFF leaves 0xFFFF and rst_tdc_cali_pll_n still
    // reads 0.
    row("rst_tdc_pll_n") << "tdc_rst_cfg" << qint64(0) << "rst_tdc_pll_n" << 0x1FFFF << "rst_tdc_cali_pll_n" << 0 << 0x0000FFFFu;
    // Starting from bit 8 alone, writing 0x1FF to osc_cfg_trim gives 0x1FF while osc_trim_sel
    // still reads 1.
    row("osc_cfg_trim") << "osc_sel" << qint64(0x100) << "osc_cfg_trim" << 0x1FF << "osc_trim_sel" << 1 << 0x000001FFu;
    row("soft_otp_rst_n") << "crg_rst_cfg" << fresh << "soft_otp_rst_n" << 2 << "soft_otp_rst_n" << 0 << 0u;
    // Fresh tdc_unit_0 is all ones, and its single 32-bit field reads that as -1.
    row("tdc_unit_en_low") << "tdc_unit_0" << fresh << "" << 0 << "tdc_unit_en_low" << -1 << 0xFFFFFFFFu;
    row("tdc_unit_en_high") << "tdc_unit_1" << fresh << "" << 0 << "tdc_unit_en_high" << 0xFFFF << 0x0000FFFFu;
    row("tdc_unit list text") << "tdc_unit_0" << fresh << "tdc_unit_0.tdc_unit_en_low" << 0 << "tdc_unit_0.tdc_unit_en_low" << 0 << 0xFFFFFFFFu;

    // adc_dac_en keeps only bits 0, 8 and 16; the unknown spellings in the next two rows read 0
    // even with every field bit set.
    row("dac_en") << "adc_dac_en" << qint64(0xFFFFFFFF) << "" << 0 << "dac_en" << 1 << 0x00010101u;
    row("adc_en full name") << "adc_dac_en" << qint64(0xFFFFFFFF) << "" << 0 << "adc_dac_en.adc_en" << 0 << 0x00010101u;
    row("adc_en capitals") << "adc_dac_en" << qint64(0xFFFFFFFF) << "" << 0 << "ADC_EN" << 0 << 0x00010101u;
    // 9 is cut to one bit and lands at bit 24.
    row("adc_data_comp_en") << "adc_smpl_mode" << qint64(0) << "adc_data_comp_en" << 9 << "adc_data_comp_en" << 1 << 0x01000000u;
    row("dac_data_incr gap") << "dac_data_incr" << qint64(0x7C00) << "" << 0 << "dac_data_incr" << 0 << 0u;
    row("dac_data_incr_en") << "dac_data_incr" << qint64(0x8000) << "" << 0 << "dac_data_incr_en" << 1 << 0x00008000u;
    // qch_trim holds bits 2..6 (0x1F << 2 = 0x7C). qch_trim2 sits below it, so in the next row
    // 0xFF becomes 3 and 0x7C | 3 = 0x7F.
    row("qch_trim") << "qch_trim_cfg" << qint64(0) << "qch_trim" << 0x1F << "qch_trim2" << 0 << 0x0000007Cu;
    row("qch_trim2") << "qch_trim_cfg" << qint64(0x7C) << "qch_trim2" << 0xFF << "qch_trim" << 0x1F << 0x0000007Fu;
    // cp_en resets to 0, and its field is bit 4.
    row("cp_en field") << "cp_en" << fresh << "cp_en" << 1 << "cp_en" << 1 << 0x00000010u;
    row("adc_data_ch_2") << "adc_data_ch_2" << fresh << "adc_data_ch" << 0xFFF << "adc_data_ch" << 0x3FF << 0x000003FFu;
    // A key with its index is not a field name; the field is named adc_data_ch, so this reads 0.
    row("adc_data_ch_2 key") << "adc_data_ch_2" << qint64(0x3FF) << "" << 0 << "adc_data_ch_2" << 0 << 0x000003FFu;

    // cal_num splits into bytes: recal_num_right is the top byte 0xA1 and cal_num_left the low
    // byte 0xD4.
    row("cal_num top byte") << "cal_num" << qint64(0xA1B2C3D4) << "" << 0 << "recal_num_right" << 0xA1 << 0xA1B2C3D4u;
    row("cal_num low byte") << "cal_num" << qint64(0xA1B2C3D4) << "" << 0 << "cal_num_left" << 0xD4 << 0xA1B2C3D4u;
    // From 0xFF only 0xF0 survives; dsp_ldd_cali_num starts at bit 4, so writing 3 gives 0x30.
    row("dsp_ldd_cali_num read") << "dsp_cal_num" << qint64(0xFF) << "" << 0 << "dsp_ldd_cali_num" << 0xF << 0x000000F0u;
    row("dsp_ldd_cali_num write") << "dsp_cal_num" << qint64(0) << "dsp_ldd_cali_num" << 3 << "dsp_ldd_cali_num" << 3 << 0x00000030u;
    row("histout_hid") << "hist_out_cfg0" << qint64(0xFFFFFFFF) << "" << 0 << "histout_hid" << 0xF << 0xF7FF07FFu;
    row("peak_tx_type") << "dsp_ctrl" << qint64(0xFFFFFFFF) << "" << 0 << "peak_tx_type" << 3 << 0x0007FFFFu;
    row("fir_tx_sel") << "dsp_ctrl" << qint64(0xFFFFFFFF) << "" << 0 << "fir_tx_sel" << 3 << 0x0007FFFFu;
    row("dsp_dis_zoom_en") << "dsp_ctrl" << qint64(0xFFFFFFFF) << "" << 0 << "dsp_dis_zoom_en" << 1 << 0x0007FFFFu;
    // A narrow field reads back unsigned: -1 cut to the 8-bit fir_coef1 reads 255, stored at bits
    // 16..23.
    row("fir_coef1 -1") << "fir_coef_cfg0" << qint64(0) << "fir_coef1" << -1 << "fir_coef1" << 255 << 0x00FF0000u;
    row("fir_coef0 cut") << "fir_coef_cfg0" << qint64(0) << "fir_coef0" << 0x1FF << "fir_coef0" << 0xFF << 0x000000FFu;
    // fir_coef2 is not a field of fir_coef_cfg0, so the write changes nothing.
    row("fir_coef2 elsewhere") << "fir_coef_cfg0" << qint64(0) << "fir_coef2" << 5 << "fir_coef2" << 0 << 0u;
    row("histout_val") << "hist_out_val" << qint64(0) << "histout_val" << 0x12345 << "histout_val" << 0x2345 << 0x00002345u;
    row("peak_csum_min") << "csum_thd" << qint64(0) << "peak_csum_min" << 0x12345 << "peak_csum_min" << 0x2345 << 0x00002345u;
    // hist_bin_max is 11 bits at bit 8: 0xFFFF keeps 0x7FF, giving 0x7FF00.
    row("hist_bin_max") << "bin_max" << qint64(0) << "hist_bin_max" << 0xFFFF << "hist_bin_max" << 0x7FF << 0x0007FF00u;
    row("sa_sub_fix 17 bits") << "sa_cfg1" << qint64(0) << "sa_sub_fix" << 0x1FFFF << "sa_sub_fix" << 0x1FFFF << 0x0001FFFFu;
    // Bit 17 lies just beyond the 17-bit sa_sub_fix, so writing 0x20000 stores 0.
    row("sa_sub_fix bit 17") << "sa_cfg1" << qint64(0) << "sa_sub_fix" << 0x20000 << "sa_sub_fix" << 0 << 0u;

    // va_scale_n holds one nibble per range: range 0 is the low nibble 8 and range 7 the top
    // nibble 1.
    row("va_scale_n range 0") << "va_scale_n" << qint64(0x12345678) << "" << 0 << "va_range0_scale_n_d" << 0x8 << 0x12345678u;
    row("va_scale_n range 7") << "va_scale_n" << qint64(0x12345678) << "" << 0 << "va_range7_scale_n_d" << 0x1 << 0x12345678u;
    // Field names of another register are ignored, so this row and the next keep the masked word
    // 0x07FF07FF.
    row("va_range0 rd name") << "va_range0" << qint64(0xFFFFFFFF) << "va_range1_q" << 0 << "va_range1_q" << 0 << 0x07FF07FFu;
    row("va_rd_range0 name") << "va_rd_range0" << qint64(0xFFFFFFFF) << "va_range1_d" << 0 << "va_range1_d" << 0 << 0x07FF07FFu;
    // va_range2_d is 11 bits at bit 16, so 0x801 keeps 1, giving 0x10000.
    row("va_range2_d cut") << "va_range0" << qint64(0) << "va_range2_d" << 0x801 << "va_range2_d" << 1 << 0x00010000u;
    row("cali_ram_a") << "cali_ram_ctrl0" << qint64(0) << "cali_ram_a" << 0x41 << "cali_ram_a" << 1 << 0x00010000u;
    row("cali_ram_d") << "cali_ram_ctrl0" << qint64(0) << "cali_ram_d" << 0x12345 << "cali_ram_d" << 0x2345 << 0x00002345u;
    row("cali_ram_wr") << "cali_ram_ctrl1" << qint64(0) << "cali_ram_wr" << 3 << "cali_ram_wr" << 1 << 0x01000000u;
    // cali_ram_ctrl1 keeps only bit 24, so the low 24 ones are dropped.
    row("cali_ram_wr only bit 24") << "cali_ram_ctrl1" << qint64(0x00FFFFFF) << "" << 0 << "cali_ram_wr" << 0 << 0u;
    row("cali_man_data_en") << "cali_ctrl" << qint64(0) << "cali_man_data_en" << 6 << "cali_man_data_en" << 0 << 0u;
    row("cali_auto_work") << "cali_ctrl" << qint64(0) << "cali_auto_work" << 1 << "cali_auto_work" << 1 << 0x00000008u;

    // bit 31 reads 1, not a negative number, because the field is one bit wide.
    row("cfg_rw top bit") << "hist_bank_cfg" << qint64(0x80000000) << "" << 0 << "cfg_rw" << 1 << 0x80000000u;
    // fault_ot is bit 16; 2 keeps 0 and clears it, turning 0x1FFFFF into 0x1EFFFF.
    row("fault_ot") << "int_alm" << qint64(0xFFFFFFFF) << "fault_ot" << 2 << "fault_ot" << 0 << 0x001EFFFFu;
    row("fault_ot_int_mask") << "int_mask" << qint64(0xFFFFFFFF) << "fault_ot_int_mask" << 2 << "fault_ot_int_mask" << 0 << 0x001EFFFFu;
    // mi_ctrl masks all ones to 0x133. chip_ori is 2 bits at bits 4..5, so 6 is cut to 2 (0x20)
    // and the word becomes 0x123.
    row("chip_ori") << "mi_ctrl" << qint64(0xFFFFFFFF) << "chip_ori" << 6 << "chip_ori" << 2 << 0x00000123u;
    row("z_axis_max") << "z_arix_max" << qint64(0x12345678) << "" << 0 << "z_axis_max" << 0x5678 << 0x00005678u;
    // The key spelling z_arix_max is not the field name z_axis_max, so it reads 0.
    row("z_arix_max key") << "z_arix_max" << qint64(0x12345678) << "" << 0 << "z_arix_max" << 0 << 0x00005678u;
    row("bank_hist_id cut") << "bank_hist_id_7" << qint64(0) << "bank_hist_id" << 0x1F << "bank_hist_id" << 0xF << 0x0000000Fu;
    row("bank_hist_id list text") << "bank_hist_id_0" << qint64(0xF) << "bank_hist_id_0.bank_hist_id" << 0 << "bank_hist_id_0.bank_hist_id" << 0 << 0x0000000Fu;

    row("spad_unit_mask cut") << "spad_unit_mask_4" << qint64(0) << "spad_unit_mask" << 0x7FF << "spad_unit_mask" << 0x3FF << 0x000003FFu;
    row("patt_seq_bm cut") << "patt_seq_bm" << qint64(0) << "patt_seq_bm" << 0x12345 << "patt_seq_bm" << 0x2345 << 0x00002345u;
    row("hist_icg_mode cut") << "hist_icg_mode" << qint64(0) << "hist_icg_mode" << 0xF << "hist_icg_mode" << 7 << 0x00000007u;
    row("mhalt") << "mcr" << qint64(0) << "mhalt" << 3 << "mhalt" << 1 << 0x00000100u;
    row("mhalt read") << "mcr" << qint64(0x100) << "" << 0 << "mhalt" << 1 << 0x00000100u;
    row("zone_sel") << "spad_mode" << fresh << "zone_sel" << 1 << "spad_cell_en" << 0xF << 0x0000011Fu;
    row("mcr list text") << "mcr" << qint64(0x7) << "mcr.mstart" << 0 << "mcr.mstart" << 0 << 0x00000007u;
    row("mstart capitals") << "mcr" << qint64(0x7) << "MSTART" << 0 << "MSTART" << 0 << 0x00000007u;

    // Fresh 0x021001C9. delta_distro_reg2 is 5 bits at bit 16, so 0x3F keeps 0x1F, giving
    // 0x021F01C9.
    row("delta_distro_reg2") << "delta_distro_reg_5" << fresh << "delta_distro_reg2" << 0x3F << "delta_distro_reg2" << 0x1F << 0x021F01C9u;
    // 0x1C9 splits into reg0 = 0x09 (bits 0..4) and reg1 = 0xE (bits 5..9). Writing 0x1F to reg1
    // gives 0x3E0 | 0x09 = 0x3E9.
    row("delta_distro_reg1") << "delta_distro_reg_5" << fresh << "delta_distro_reg1" << 0x1F << "delta_distro_reg0" << 0x9 << 0x021003E9u;
    // reg3 holds bits 21..25. Clearing it removes bit 25, giving 0x001001C9, and reg2 then reads
    // 0x10.
    row("delta_distro_reg3") << "delta_distro_reg_5" << fresh << "delta_distro_reg3" << 0 << "delta_distro_reg2" << 0x10 << 0x001001C9u;
    row("tdc_fine_abort_en") << "tdc_fine_abort_9" << qint64(0) << "tdc_fine_abort_en" << 1 << "tdc_fine_abort_en" << 1 << 0x00000100u;
    row("fine_delta_cali cut") << "fine_delta_cali" << qint64(0) << "fine_delta_cali" << 0x1FF << "fine_delta_cali" << 0xFF << 0x000000FFu;
    row("tdc_sub_fix cut") << "tdc_sub_fix_3" << qint64(0) << "tdc_sub_fix" << 0x100 << "tdc_sub_fix" << 0 << 0u;
    row("tdc_fine_sub_fix cut") << "tdc_fine_sub_fix_40" << qint64(0) << "tdc_fine_sub_fix" << 0xF << "tdc_fine_sub_fix" << 7 << 0x00000007u;
    // int(0x80000000u) is INT_MIN, and the 32-bit field returns it unchanged.
    row("tdc_phase_skew bit 31") << "tdc_phase_skew_2" << qint64(0) << "tdc_phase_skew" << int(0x80000000u) << "tdc_phase_skew" << int(0x80000000u) << 0x80000000u;
    row("fine_delta negative") << "fine_delta_7" << qint64(0xFFFFFFFF) << "" << 0 << "fine_delta" << -1 << 0xFFFFFFFFu;
    // The cali register's fields are named delta_distro_reg_cali0..3, so the plain name does
    // nothing.
    row("delta cali own names") << "delta_distro_reg_cali" << qint64(0xFFFFFFFF) << "delta_distro_reg0" << 0 << "delta_distro_reg0" << 0 << 0x03FF03FFu;
    row("fine cali abort own names") << "tdc_fine_cali_abort" << qint64(0x101) << "tdc_fine_abort_en" << 0 << "tdc_fine_abort_en" << 0 << 0x00000101u;

    row("prbs_msb") << "laser_rand_period" << qint64(0) << "prbs_msb" << 0x1F << "prbs_msb" << 0xF << 0x000F0000u;
    // tdc_raw_id is 2 bits at bits 8..9, so -1 keeps 3, giving 0x300.
    row("tdc_raw_id -1") << "tdc_raw_data_rd_3" << qint64(0) << "tdc_raw_id" << -1 << "tdc_raw_id" << 3 << 0x00000300u;
    row("tdc_raw_coarse") << "tdc_raw_data_12" << qint64(0) << "tdc_raw_coarse" << 0x3FF << "tdc_raw_coarse" << 0x1FF << 0x01FF0000u;
    row("laser_rand_period bit") << "laser_rand_period" << qint64(0xFFFFFFFF) << "" << 0 << "laser_rand_period" << 1 << 0x000F0701u;
    row("prbs_msb list text") << "laser_rand_period" << qint64(0xFFFFFFFF) << "laser_rand_period.prbs_msb" << 0 << "laser_rand_period.prbs_msb" << 0 << 0x000F0701u;

    // Fresh low 14 bits hold cnt_tdc_s_std = 0x4BB8 & 0x3FFF = 0xBB8. cnt_tdc_f_std holds bits
    // 14..27, so 0x3FFF << 14 gives 0x0FFFCBB8.
    row("cnt_tdc_f_std") << "cnt_tdc_std" << fresh << "cnt_tdc_f_std" << 0x3FFF << "cnt_tdc_s_std" << 0xBB8 << 0x0FFFCBB8u;
    // upi_trim_en_start_delay holds bits 12..17: 0x037922EE | 0x3F000 = 0x037BF2EE.
    row("upi_trim_en_start_delay") << "tdc_trim_timer" << fresh << "upi_trim_en_start_delay" << 0x3F << "upi_trim_en_start_delay" << 0x3F << 0x037BF2EEu;
    // hist_c_scale holds bits 6..11, which cover the fresh 0x280, so the word becomes 0xFC0.
    row("hist_c_scale") << "tdc_trim_mode" << fresh << "hist_c_scale" << 0x3F << "hist_c_scale" << 0x3F << 0x00000FC0u;
    // upi_tdc_cnt_f_out holds bits 6..19 (0x3FFF << 6 = 0xFFFC0), and upi_tdc_trim_f_out below it
    // stays 0.
    row("upi_tdc_cnt_f_out") << "tdc_trim_out_2" << fresh << "upi_tdc_cnt_f_out" << 0x3FFF << "upi_tdc_trim_f_out" << 0 << 0x000FFFC0u;
    // 8 has none of the field's low bits, so writing it clears bits 24..25 of the fresh
    // 0x037922EE.
    row("upi_trim_cnt_valid_delay") << "tdc_trim_timer" << fresh << "upi_trim_cnt_valid_delay" << 8 << "upi_trim_cnt_valid_delay" << 0 << 0x007922EEu;
    row("cnt_tdc_s_std cut") << "cnt_tdc_std" << qint64(0) << "cnt_tdc_s_std" << 0x4001 << "cnt_tdc_s_std" << 1 << 0x00000001u;
    // 0x40 and, in the next row, 0x2000 are each one bit past their field, so both store 0.
    row("upi_tdc_trim_f_cfg cut") << "tdc_trim_cfg_1" << qint64(0) << "upi_tdc_trim_f_cfg" << 0x40 << "upi_tdc_trim_f_cfg" << 0 << 0u;
    row("upi_trim_scale_cfg cut") << "tdc_scale_trim_cfg_0" << qint64(0) << "upi_trim_scale_cfg" << 0x2000 << "upi_trim_scale_cfg" << 0 << 0u;
    row("tdc_trim_ctrl 2") << "tdc_trim_ctrl" << qint64(0) << "upi_tdc_cal_ready" << 2 << "upi_tdc_cal_ready" << 0 << 0u;
    // upi_tdc_cal_ready is bit 6: 2 stores 0 and 3 stores 1, giving 0x40.
    row("tdc_trim_ctrl 3") << "tdc_trim_ctrl" << qint64(0) << "upi_tdc_cal_ready" << 3 << "upi_tdc_cal_ready" << 1 << 0x00000040u;
    row("tdc_cfg_wi 3") << "tdc_cfg_wi" << qint64(0) << "upi_trim_scale_cfg_wr" << 3 << "upi_trim_scale_cfg_wr" << 1 << 0x00000004u;
    // The ldd register's field carries an _ldd suffix, so the plain name is ignored and the fresh
    // 0x21 stays.
    row("ldd name only") << "ldd_tdc_trim_cfg" << fresh << "upi_tdc_trim_f_cfg" << 0 << "upi_tdc_trim_f_cfg" << 0 << 0x00000021u;
    row("ldd own name") << "ldd_tdc_trim_cfg" << fresh << "" << 0 << "upi_tdc_trim_f_cfg_ldd" << 0x21 << 0x00000021u;
    row("tdc_trim_timer list text") << "tdc_trim_timer" << fresh << "tdc_trim_timer.upi_tdc_trim_timer" << 0 << "tdc_trim_timer.upi_tdc_trim_timer" << 0 << 0x037922EEu;
}

void TestRegistersKxm4417g::fieldOperations()
{
    QFETCH(QString, key);
    QFETCH(qint64, start);
    QFETCH(QString, setName);
    QFETCH(int, setValue);
    QFETCH(QString, getName);
    QFETCH(int, got);
    QFETCH(quint32, word);

    RegisterBase *r = reg(key);
    QVERIFY(r);
    // -1 leaves the object at its reset word, as init just rebuilt it.
    if (start >= 0)
        r->setValue(quint32(start));
    // An empty setName skips the write, making the row a pure read.
    if (!setName.isEmpty())
        r->setFieldValue(setName, setValue);
    QCOMPARE(r->getFieldValue(getName), got);
    // Checking the whole word after the read shows any write that reached bits outside its field.
    QCOMPARE(r->getValue(), word);
}

void TestRegistersKxm4417g::indexedCopiesHoldTheirOwnValues()
{
    // Copies 0..7 get 0,1,2,3,0,1,2,3, so neighbouring copies always differ.
    for (int n = 0; n < 8; ++n)
        reg(QStringLiteral("gpio_cfg_%1").arg(n))->setFieldValue("func_sel", n % 4);
    // Up to 1500 is written, which fits in tdc_raw_fine.
    for (int n = 0; n < 16; ++n)
        reg(QStringLiteral("tdc_raw_data_%1").arg(n))->setFieldValue("tdc_raw_fine", 100 * n);
    // Clearing io_drv_cfg_1 must leave io_drv_cfg_0 at its reset 0x22222222.
    reg("io_drv_cfg_1")->setValue(0);
    for (int n = 0; n < 8; ++n)
        QCOMPARE(reg(QStringLiteral("gpio_cfg_%1").arg(n))->getFieldValue("func_sel"), n % 4);
    for (int n = 0; n < 16; ++n)
        QCOMPARE(reg(QStringLiteral("tdc_raw_data_%1").arg(n))->getFieldValue("tdc_raw_fine"), 100 * n);
    QCOMPARE(reg("io_drv_cfg_0")->getValue(), 0x22222222u);
    QCOMPARE(reg("io_drv_cfg_1")->m_address, 0x048);
    QCOMPARE(reg("gpio_cfg_3")->m_address, 0x030);
    QCOMPARE(reg("delta_distro_reg_63")->m_address, 0x588);
    QCOMPARE(reg("bank_hist_id_15")->m_address, 0x24C);
    // hist_bank_cfg sits one word after bank_hist_id_15, and spad_array_offset and
    // tdc_phase_skew_cali below likewise follow their class's last copy.
    QCOMPARE(reg("hist_bank_cfg")->m_address, 0x250);
    QCOMPARE(reg("spad_unit_mask_9")->m_address, 0x2BC);
    QCOMPARE(reg("spad_array_offset")->m_address, 0x2C0);
    QCOMPARE(reg("patt_man_9")->m_address, 0x2FC);
    QCOMPARE(reg("tdc_fine_abort_15")->m_address, 0x348);
    QCOMPARE(reg("tdc_sub_fix_15")->m_address, 0x388);
    QCOMPARE(reg("tdc_fine_sub_fix_63")->m_address, 0x488);
    QCOMPARE(reg("fine_delta_15")->m_address, 0x5D8);
    QCOMPARE(reg("tdc_phase_skew_15")->m_address, 0x61C);
    QCOMPARE(reg("tdc_phase_skew_cali")->m_address, 0x620);
    QCOMPARE(reg("ldd_tdc_trim_out")->m_address, 0x6F8);
    QCOMPARE(reg("chip_info")->m_address, 0x000);
    QCOMPARE(reg("tdc_unit_1")->m_address, 0x794);
}

void TestRegistersKxm4417g::standaloneIndexedObject()
{
    // The raw definition table, searched by key for the gpio_cfg row.
    const ZirRegisterDef *rows = KXM4417G::registerTable();
    const ZirRegisterDef *row = std::find_if(rows, rows + KXM4417G::registerTableSize,
                                             [](const ZirRegisterDef &d) { return qstrcmp(d.key, "gpio_cfg") == 0; });
    QVERIFY(row != rows + KXM4417G::registerTableSize);
    // Built alone with index 3, the object uses the index in its field names but keeps the row's
    // base address 0x024, while the map's gpio_cfg_3 sits at 0x030.
    KXM4417G::gpio_cfg r(*row, 3);
    QCOMPARE(r.m_address, 0x024);
    QCOMPARE(r.m_fieldNames.first(), QStringLiteral("gpio_cfg_3.func_sel"));
    QCOMPARE(r.m_fieldNames.last(), QStringLiteral("gpio_cfg_3.pad_st_en"));
    QCOMPARE(r.getValue(), 0x000020A1u);
    QCOMPARE(r.metaObject()->className(), "KXM4417G::gpio_cfg");
}

void TestRegistersKxm4417g::commandTexts_data()
{
    // start: the word given with setValue first, or -1 for a freshly built object.
    QTest::addColumn<QString>("key");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("write");
    // tdc_unit_1 at 0x794 holding 0x0102: the write text shows the value's bytes low first as
    // "02010000".
    QTest::newRow("tdc_unit_1 0x0102") << "tdc_unit_1" << qint64(0x0102) << "0400 0003 079404 0000"
                                       << "0300000707940402010000 0000";
    QTest::newRow("tdc_unit_0 fresh") << "tdc_unit_0" << qint64(-1) << "0400 0003 079004 0000"
                                      << "03000007079004ffffffff 0000";
    QTest::newRow("chip_info fresh") << "chip_info" << qint64(-1) << "0400 0003 000004 0000"
                                     << "0300000700000410000000 0000";
    // Hex digits are lowercase: fresh i2c_ctrl 0x382C appears as "2c380000".
    QTest::newRow("i2c_ctrl fresh") << "i2c_ctrl" << qint64(-1) << "0400 0003 000804 0000"
                                    << "030000070008042c380000 0000";
    QTest::newRow("gpio_cfg_3 fresh") << "gpio_cfg_3" << qint64(-1) << "0400 0003 003004 0000"
                                      << "03000007003004a1200000 0000";
    QTest::newRow("delta_distro_reg_63") << "delta_distro_reg_63" << qint64(-1) << "0400 0003 058804 0000"
                                         << "03000007058804c9011002 0000";
    // 0xA1B2C3D4 appears byte-reversed as "d4c3b2a1".
    QTest::newRow("cal_num word") << "cal_num" << qint64(0xA1B2C3D4) << "0400 0003 011804 0000"
                                  << "03000007011804d4c3b2a1 0000";
}

void TestRegistersKxm4417g::commandTexts()
{
    QFETCH(QString, key);
    QFETCH(qint64, start);
    QFETCH(QString, read);
    QFETCH(QString, write);
    RegisterBase *r = reg(key);
    QVERIFY(r);
    if (start >= 0)
        r->setValue(quint32(start));
    // The read length is m_units * m_unitBytes = 1 * 4 bytes.
    QCOMPARE(r->readCmd(quint16(r->m_address), r->m_units * r->m_unitBytes), read);
    QCOMPARE(r->writeValueCmd(), write);
    // writeCmd, given the address and the value as 8 lowercase hex digits, must produce the same
    // text as writeValueCmd.
    QCOMPARE(r->writeCmd(quint16(r->m_address), QStringLiteral("%1").arg(r->getValue(), 8, 16, QLatin1Char('0'))),
             write);
}

void TestRegistersKxm4417g::destructionFreesEveryObject()
{
    auto suite = std::make_unique<ZirRegisterKxs4417G>();
    // A QPointer clears itself when its QObject is destroyed, so a null pointer after the reset
    // proves that object was deleted.
    QList<QPointer<RegisterBase>> objects;
    for (RegisterBase *r : suite->getRegisterList())
        objects.append(r);
    QCOMPARE(objects.size(), 486);
    // Before the reset every pointer is still live, so the later null checks cannot pass by
    // accident.
    for (const QPointer<RegisterBase> &p : qAsConst(objects))
        QVERIFY(!p.isNull());
    suite.reset();
    for (const QPointer<RegisterBase> &p : qAsConst(objects))
        QVERIFY(p.isNull());
}

void TestRegistersKxm4417g::factoryType5()
{
    // Looks up the factory for this register type; the test does not delete it.
    ZirRegisterFactory *factory = ZirRegisterFactory::Instance(RegisterTypeKxm4417g);
    QVERIFY(factory);
    QCOMPARE(factory->getRegisterNames().size(), 486);
    RegisterBase *r = factory->getRegister("i2c_ctrl");
    QVERIFY(r);
    QCOMPARE(r->metaObject()->className(), "KXM4417G::i2c_ctrl");
    // The factory's map places tdc_unit_1 at the same address as m_suite's.
    QCOMPARE(factory->getRegister("tdc_unit_1")->m_address, 0x794);
}

// Builds a main() on QCoreApplication, with no GUI, that runs every slot of the test class.
QTEST_GUILESS_MAIN(TestRegistersKxm4417g)
#include "tst_registers_kxm4417g.moc"
