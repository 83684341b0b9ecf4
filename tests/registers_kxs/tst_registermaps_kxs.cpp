/*
 * Data-driven Qt tests check the KXM4417 and KXS2265 register suites against expected-row tables
 * and fixed cases. Each test builds a fresh suite through buildSuite, so values written in one
 * data row never carry into the next. mapInfo supplies the matching table, class count and last
 * word address for the same chip string. The tests cover the key set and its order, the word
 * layout, field names and masking, field reads and writes, command strings, the metadata of the
 * generated classes and the shared factory. Unlike buildSuite, the factory hands back the same
 * register objects on later calls.
 */
#include "register/RegisterBase.h"
#include "register/ZirRegisterFactory.h"
#include "registers/kxm4417/Kxm4417EnumType.h"
#include "registers/kxm4417/ZirRegisterKxm4417.h"
#include "registers/kxs2265/ZirRegisterKxs2265.h"
#include "tests/register/ZirMessageCatcher.h"
#include "tests/register/ZirRegisterSweep.h"
#include "tests/registers_kxs/ExpectedRows.h"

#include <QMetaEnum>
#include <QtTest>

#include <iterator>
#include <memory>

namespace {

// Per-chip expectations. ns prefixes class names as ns::cls, and rows with rowCount form the
// expected-row table. classes is the number of distinct class names those rows yield, and
// lastWordAddress is the byte address of the highest word the tiling test expects to be covered.
struct MapInfo
{
    const char *ns;
    const ExpectedRow *rows;
    int rowCount;
    // Can be smaller than rowCount when keys share a class, as KXM4417 spad_unit_mask_3 does with
    // class spad_unit_mask.
    int classes;
    int lastWordAddress;
};

// rowCount comes from std::size of the table, so it follows the table's length; the class count
// and the last word address are fixed by hand.
const MapInfo kxm4417 = {"KXM4417", kxm4417Rows, int(std::size(kxm4417Rows)), 85, 0xd8};
const MapInfo kxs2265 = {"KXS2265", kxs2265Rows, int(std::size(kxs2265Rows)), 88, 0xf4};

// Returns a new, caller-owned suite on every call. Any chip string other than KXM4417, including a
// misspelt one, yields a KXS2265 suite.
std::unique_ptr<ZirRegisterSuite> buildSuite(const QString &chip)
{
    if (chip == QLatin1String("KXM4417"))
        return std::make_unique<ZirRegisterKxm4417>();
    return std::make_unique<ZirRegisterKxs2265>();
}

// Uses the same fallback as buildSuite, so for every data row the suite and its info always
// describe the same chip.
const MapInfo &mapInfo(const QString &chip)
{
    return chip == QLatin1String("KXM4417") ? kxm4417 : kxs2265;
}


} // namespace

// Each private slot is a test function run by QTest. A slot with a _data partner runs once per row
// that partner adds, and reads the columns through QFETCH by the same names and types.
class TestRegisterMapsKxs : public QObject
{
    Q_OBJECT

private slots:
    void entries_data();
    void entries();
    void keyOrder_data();
    void keyOrder();
    void tiling_data();
    void tiling();
    void sweep_data();
    void sweep();
    void fieldNames_data();
    void fieldNames();
    void allOnes_data();
    void allOnes();
    void fieldEdits_data();
    void fieldEdits();
    void commandTexts();
    void factory();
    void enumerations();
};

// Adds one row per chip; tiling and sweep call it, so they also run on both chips.
void TestRegisterMapsKxs::entries_data()
{
    QTest::addColumn<QString>("chip");
    QTest::newRow("KXM4417") << "KXM4417";
    QTest::newRow("KXS2265") << "KXS2265";
}

// Every entry: its key, class, address, words and reset word; nothing more in the suite.
void TestRegisterMapsKxs::entries()
{
    QFETCH(QString, chip);
    const MapInfo &info = mapInfo(chip);
    auto suite = buildSuite(chip);
    // The size is checked first. Once every table key is then found below, the suite can hold no
    // key outside the table, provided the table keys are distinct.
    QCOMPARE(suite->getRegisterNames().size(), info.rowCount);
    QSet<QByteArray> classes;
    for (int i = 0; i < info.rowCount; ++i) {
        const ExpectedRow &row = info.rows[i];
        const QString key = QLatin1String(row.key);
        RegisterBase *reg = suite->getRegister(key);
        QVERIFY2(reg, row.key);
        // m_address is a byte address and m_units counts 16-bit words, since m_unitBytes is 2.
        // Every register also takes a one-byte address and the read and write codes that open the
        // command strings.
        QCOMPARE(reg->m_address, row.address);
        QCOMPARE(int(reg->m_units), row.words);
        QCOMPARE(reg->m_unitBytes, 2);
        QCOMPARE(reg->m_addrBytes, 1);
        QCOMPARE(reg->m_writeCode, QStringLiteral("0300"));
        QCOMPARE(reg->m_readCode, QStringLiteral("0400"));
        // QCOMPARE would print these values in decimal; this message shows both values in hex, so
        // they can be matched against the table.
        if (reg->getValue() != row.reset)
            QFAIL(qPrintable(QStringLiteral("%1 resets to 0x%2, not 0x%3").arg(key).arg(reg->getValue(), 0, 16).arg(row.reset, 0, 16)));
        const QByteArray className = QByteArray(info.ns) + "::" + row.cls;
        // The generated class must be named ns::cls and must derive directly from RegisterBase.
        QCOMPARE(QByteArray(reg->metaObject()->className()), className);
        QCOMPARE(reg->metaObject()->superClass(), &RegisterBase::staticMetaObject);
        // qt_metacast must return the object itself for the full class name and for the base name,
        // and must return null for an unrelated name.
        QCOMPARE(reg->qt_metacast(className.constData()), static_cast<void *>(reg));
        QCOMPARE(reg->qt_metacast("RegisterBase"), static_cast<void *>(reg));
        QCOMPARE(reg->qt_metacast("RegisterBasePro"), nullptr);
        // These counts equal QObject's, so neither the class nor RegisterBase adds meta methods,
        // properties, enums or class info.
        QCOMPARE(reg->metaObject()->methodCount(), QObject::staticMetaObject.methodCount());
        QCOMPARE(reg->metaObject()->propertyCount(), QObject::staticMetaObject.propertyCount());
        QCOMPARE(reg->metaObject()->enumeratorCount(), 0);
        QCOMPARE(reg->metaObject()->classInfoCount(), 0);
        // Registers carry no QObject parent.
        QCOMPARE(reg->parent(), nullptr);
        classes.insert(className);
    }
    // This counts distinct classes, not keys, because several keys may map to one class.
    QCOMPARE(classes.size(), info.classes);
}

// head lists the first names in order and last is the final name. run is a block that must appear
// consecutively. absent holds near misses and wrong-case keys that getRegister must not find.
void TestRegisterMapsKxs::keyOrder_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QStringList>("head");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QStringList>("run");
    QTest::addColumn<QStringList>("absent");
    // Builds the ten masks up to _9. spad_unit_mask_10 is listed as absent; if it existed, it
    // would sort right after _1 and split this run.
    QStringList kxmMasks;
    for (int n = 0; n <= 9; ++n)
        kxmMasks << QStringLiteral("spad_unit_mask_%1").arg(n);
    QTest::newRow("KXM4417") << "KXM4417"
                             << QStringList{"adc_clk_div", "adc_data_ch_0", "adc_data_ch_1", "adc_data_ch_2",
                                            "adc_data_ch_3", "adc_data_ch_4", "adc_oper_mode"}
                             << "z_range" << (QStringList{"spad_scan_ctrl"} + kxmMasks + QStringList{"spi_ctrl"})
                             << QStringList{"spad_unit_mask", "adc_data_ch", "spad_unit_mask_10", "Mcr", "z_axis_max"};
    QTest::newRow("KXS2265") << "KXS2265"
                             << QStringList{"adc_ck_div", "adc_data_ch0", "adc_data_ch1", "adc_data_ch2", "adc_done"}
                             << "zone_sel"
                             << QStringList{"tdc_scale_cfg_0", "tdc_scale_cfg_1", "tdc_scale_cfg_2", "tdc_scale_cfg_3",
                                            "tdc_scale_out"}
                             << QStringList{"spad_unit_mask_8", "hist_cal_result0", "tdc_data", "tdc_trim_cfg",
                                            "tdc_scale_cfg", "tdc_data_4", "MCR"};
}

void TestRegisterMapsKxs::keyOrder()
{
    QFETCH(QString, chip);
    QFETCH(QStringList, head);
    QFETCH(QString, last);
    QFETCH(QStringList, run);
    QFETCH(QStringList, absent);
    auto suite = buildSuite(chip);
    const QStringList names = suite->getRegisterNames();
    // mid with head.size() compares only the leading names. If the suite had fewer names, the
    // shorter list would fail the comparison.
    QCOMPARE(names.mid(0, head.size()), head);
    QCOMPARE(names.last(), last);
    // Finds the run by its first name, then requires the remaining names to follow without gaps.
    const int at = names.indexOf(run.first());
    QVERIFY(at >= 0);
    QCOMPARE(names.mid(at, run.size()), run);
    // Names must be strictly ascending under QString's case-sensitive comparison, which also rules
    // out duplicates.
    for (int i = 1; i < names.size(); ++i)
        QVERIFY2(names.at(i - 1) < names.at(i), qPrintable(names.at(i)));
    const QList<RegisterBase *> list = suite->getRegisterList();
    QCOMPARE(list.size(), names.size());
    // getRegisterList must hold the very same objects, index by index, in the order of
    // getRegisterNames.
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(list.at(i), suite->getRegister(names.at(i)));
    // Lookup is case-sensitive: Mcr and MCR are absent even though mcr exists.
    for (const QString &name : absent)
        QVERIFY2(!suite->getRegister(name), qPrintable(name));
    // Looking up missing keys must not add entries, so the count must stay the same.
    QCOMPARE(suite->getRegisterNames().size(), names.size());
}

void TestRegisterMapsKxs::tiling_data()
{
    entries_data();
}

// The registers cover every word from 0x00 to the last one exactly once.
void TestRegisterMapsKxs::tiling()
{
    QFETCH(QString, chip);
    const MapInfo &info = mapInfo(chip);
    auto suite = buildSuite(chip);
    // QMap keeps addresses sorted, so firstKey and lastKey below give the lowest and highest
    // covered word.
    QMap<int, QString> wordOwner;
    const QStringList names = suite->getRegisterNames();
    for (const QString &key : names) {
        RegisterBase *reg = suite->getRegister(key);
        for (int w = 0; w < reg->m_units; ++w) {
            // Words are two bytes apart. For example, KXS2265 laser_cnts_perfrm at 0x0c with two
            // units covers 0x0c and 0x0e.
            const int address = reg->m_address + 2 * w;
            // A word claimed twice fails, and the message names both owners.
            QVERIFY2(!wordOwner.contains(address), qPrintable(key + QLatin1String(" overlaps ") + wordOwner.value(address)));
            wordOwner.insert(address, key);
        }
    }
    // With no overlap, the number of distinct words must equal the number of even addresses from 0
    // to the last. KXM4417 gives 0xd8 / 2 + 1 = 109 words and KXS2265 gives 0xf4 / 2 + 1 = 123.
    QCOMPARE(wordOwner.size(), info.lastWordAddress / 2 + 1);
    QCOMPARE(wordOwner.firstKey(), 0);
    QCOMPARE(wordOwner.lastKey(), info.lastWordAddress);
}

void TestRegisterMapsKxs::sweep_data()
{
    entries_data();
}

// The field invariants of every object, learnt through the four operations alone.
void TestRegisterMapsKxs::sweep()
{
    QFETCH(QString, chip);
    auto suite = buildSuite(chip);
    // checkSuite returns one text per broken invariant. An empty list passes; otherwise all texts
    // are joined into the failure message.
    const QStringList problems = ZirRegisterSweep::checkSuite(suite.get());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    // The sweep leaves every register at its reset value.
    const MapInfo &info = mapInfo(chip);
    // Compares against the table rather than a snapshot taken before the sweep, so the reset
    // values are checked again here.
    for (int i = 0; i < info.rowCount; ++i)
        QCOMPARE(suite->getRegister(QLatin1String(info.rows[i].key))->getValue(), info.rows[i].reset);
}

// Each row names one register and its full field list in order. Names are key-qualified as
// key.field, and the field part may differ from the key, as in z_arix_max.z_axis_max. It can also
// differ between chips, as spad_unit_mask_3 shows.
void TestRegisterMapsKxs::fieldNames_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("KXM4417 mcr") << "KXM4417" << "mcr" << QStringList{"mcr.mstart", "mcr.msgl", "mcr.mdebug", "mcr.mhalt"};
    QTest::newRow("KXM4417 laser_diode_driver")
        << "KXM4417" << "laser_diode_driver"
        << QStringList{"laser_diode_driver.ldd_en", "laser_diode_driver.ldd_mode", "laser_diode_driver.ldd_pw",
                       "laser_diode_driver.ldd_drv", "laser_diode_driver.ldd_trim", "laser_diode_driver.ldd_bias"};
    QTest::newRow("KXM4417 spad_unit_mask_3") << "KXM4417" << "spad_unit_mask_3" << QStringList{"spad_unit_mask_3.spad_unit_mask"};
    QTest::newRow("KXM4417 adc_data_ch_4") << "KXM4417" << "adc_data_ch_4" << QStringList{"adc_data_ch_4.adc_data_ch"};
    QTest::newRow("KXM4417 z_arix_max") << "KXM4417" << "z_arix_max" << QStringList{"z_arix_max.z_axis_max"};
    QTest::newRow("KXM4417 histout_oen") << "KXM4417" << "histout_oen"
                                         << QStringList{"histout_oen.histout_oen", "histout_oen.hist_cop_oen_man"};
    QTest::newRow("KXM4417 cop_cal_num") << "KXM4417" << "cop_cal_num" << QStringList{"cop_cal_num.upi_cop_cal_num"};
    QTest::newRow("KXM4417 tdc_trim_out")
        << "KXM4417" << "tdc_trim_out"
        << QStringList{"tdc_trim_out.upi_tdc_trim_s_out", "tdc_trim_out.upi_tdc_trim_f_out",
                       "tdc_trim_out.upi_tdc_cnt_s_out", "tdc_trim_out.upi_tdc_cnt_f_out"};
    QTest::newRow("KXS2265 spad_unit_mask_3") << "KXS2265" << "spad_unit_mask_3" << QStringList{"spad_unit_mask_3.spad_unit_mask_3"};
    QTest::newRow("KXS2265 spad_comb_mode") << "KXS2265" << "spad_comb_mode" << QStringList{"spad_comb_mode.spad_comb_mode"};
    QTest::newRow("KXS2265 hist_cal_result0_3") << "KXS2265" << "hist_cal_result0_3" << QStringList{"hist_cal_result0_3.hist_cal_result0"};
    QTest::newRow("KXS2265 hist_cal_result1_6") << "KXS2265" << "hist_cal_result1_6" << QStringList{"hist_cal_result1_6.hist_cal_result1"};
    QTest::newRow("KXS2265 sub_fix") << "KXS2265" << "sub_fix" << QStringList{"sub_fix.cop_va_fix_scale", "sub_fix.tdc_sub_fix"};
    QTest::newRow("KXS2265 stop_gate") << "KXS2265" << "stop_gate" << QStringList{"stop_gate.stop_gate_max", "stop_gate.stop_gate"};
    QTest::newRow("KXS2265 tdc_data_2")
        << "KXS2265" << "tdc_data_2"
        << QStringList{"tdc_data_2.tdc_coarse_cop", "tdc_data_2.tdc_fine_cop", "tdc_data_2.tdc_eoc_cop"};
    QTest::newRow("KXS2265 tdc_trim_cfg_1") << "KXS2265" << "tdc_trim_cfg_1"
                                            << QStringList{"tdc_trim_cfg_1.tdc_trim_s_cfg", "tdc_trim_cfg_1.tdc_trim_f_cfg"};
    QTest::newRow("KXS2265 tdc_scale_cfg_3") << "KXS2265" << "tdc_scale_cfg_3"
                                             << QStringList{"tdc_scale_cfg_3.map_scale_cfg", "tdc_scale_cfg_3.zoom_scale_cfg"};
    QTest::newRow("KXS2265 tdc_cnt_out") << "KXS2265" << "tdc_cnt_out"
                                         << QStringList{"tdc_cnt_out.tdc_cnt_s_out", "tdc_cnt_out.tdc_cnt_f_out"};
    QTest::newRow("KXS2265 cop_mp_wt_sum_ovf_alm")
        << "KXS2265" << "cop_mp_wt_sum_ovf_alm"
        << QStringList{"cop_mp_wt_sum_ovf_alm.cop_mp_wt_sum_ovf_alm", "cop_mp_wt_sum_ovf_alm.cop_mp_wt_sum_ovf_alm_mask"};
    QTest::newRow("KXS2265 cycles_error") << "KXS2265" << "cycles_error"
                                          << QStringList{"cycles_error.cycles_error", "cycles_error.cycles_error_int_mask"};
}

void TestRegisterMapsKxs::fieldNames()
{
    QFETCH(QString, chip);
    QFETCH(QString, key);
    QFETCH(QStringList, names);
    auto suite = buildSuite(chip);
    RegisterBase *reg = suite->getRegister(key);
    QVERIFY(reg);
    // This is an exact list comparison, so both the order and the number of fields matter.
    QCOMPARE(reg->m_fieldNames, names);
}

// value is written whole with setValue, and expected is what getValue then returns. Bits outside
// every field and above the register width are dropped. For example, ctrl_int keeps only 0x5678 of
// 0x12345678, and laser_diode_driver yields 0x3f7f from both 0xffff and 0xffffffff.
void TestRegisterMapsKxs::allOnes_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("key");
    QTest::addColumn<uint>("value");
    QTest::addColumn<uint>("expected");
    QTest::newRow("KXM4417 laser_diode_driver ffff") << "KXM4417" << "laser_diode_driver" << 0xffffu << 0x3f7fu;
    QTest::newRow("KXM4417 laser_diode_driver ffffffff") << "KXM4417" << "laser_diode_driver" << 0xffffffffu << 0x3f7fu;
    QTest::newRow("KXM4417 laser_cnts_perfrm") << "KXM4417" << "laser_cnts_perfrm" << 0xffffffffu << 0x0007ffffu;
    QTest::newRow("KXM4417 spad_scan_ctrl") << "KXM4417" << "spad_scan_ctrl" << 0xffffu << 0x3f0fu;
    QTest::newRow("KXM4417 ctrl_int") << "KXM4417" << "ctrl_int" << 0x12345678u << 0x5678u;
    QTest::newRow("KXM4417 ana_ctrl") << "KXM4417" << "ana_ctrl" << 0xffffffffu << 0x003f3f1fu;
    QTest::newRow("KXM4417 tdc_data") << "KXM4417" << "tdc_data" << 0xffffffffu << 0x0003ffffu;
    QTest::newRow("KXM4417 adc_data_ch_4") << "KXM4417" << "adc_data_ch_4" << 0xffffu << 0x03ffu;
    QTest::newRow("KXM4417 mi_ctrl") << "KXM4417" << "mi_ctrl" << 0xffffffffu << 0x0133u;
    QTest::newRow("KXM4417 histout_cfg") << "KXM4417" << "histout_cfg" << 0x00ffu << 0x003fu;
    QTest::newRow("KXM4417 mi_result_3") << "KXM4417" << "mi_result_3" << 0xffffu << 0xbfffu;
    // Writing only the high half leaves zero, so no bit of 0xffff0000 lands in a cop_ctrl field.
    QTest::newRow("KXM4417 cop_ctrl high half") << "KXM4417" << "cop_ctrl" << 0xffff0000u << 0x0000u;
    QTest::newRow("KXS2265 mcr ffff") << "KXS2265" << "mcr" << 0xffffu << 0x0107u;
    QTest::newRow("KXS2265 mcr ffffffff") << "KXS2265" << "mcr" << 0xffffffffu << 0x0107u;
    QTest::newRow("KXS2265 laser_cnts_perfrm") << "KXS2265" << "laser_cnts_perfrm" << 0xffffffffu << 0x0003ffffu;
    QTest::newRow("KXS2265 ana_ctrl") << "KXS2265" << "ana_ctrl" << 0xffffffffu << 0x003f3f1fu;
    QTest::newRow("KXS2265 tdc_data_1") << "KXS2265" << "tdc_data_1" << 0xffffffffu << 0x01ffffffu;
    QTest::newRow("KXS2265 tdc_cnt_out") << "KXS2265" << "tdc_cnt_out" << 0xffffffffu << 0x0fff0fffu;
    QTest::newRow("KXS2265 cop_precision") << "KXS2265" << "cop_precision" << 0xffffffffu << 0x3f0fu;
    QTest::newRow("KXS2265 tdc_trim_mode") << "KXS2265" << "tdc_trim_mode" << 0xffffffffu << 0x0077u;
    QTest::newRow("KXS2265 frame_end") << "KXS2265" << "frame_end" << 0xffffu << 0x0101u;
    QTest::newRow("KXS2265 cop_cal_ctrl high half") << "KXS2265" << "cop_cal_ctrl" << 0xffff0000u << 0x0000u;
    QTest::newRow("KXS2265 cop_sa_cfg low half") << "KXS2265" << "cop_sa_cfg" << 0x0000ffffu << 0x000037ffu;
    QTest::newRow("KXS2265 spad_unit_mask_5") << "KXS2265" << "spad_unit_mask_5" << 0x12345678u << 0x5678u;
    // 0xfffe leaves bit 0 clear, and spad_comb_mode keeps no other bit, so the result is zero.
    QTest::newRow("KXS2265 spad_comb_mode") << "KXS2265" << "spad_comb_mode" << 0xfffeu << 0x0000u;
}

void TestRegisterMapsKxs::allOnes()
{
    QFETCH(QString, chip);
    QFETCH(QString, key);
    QFETCH(uint, value);
    QFETCH(uint, expected);
    auto suite = buildSuite(chip);
    RegisterBase *reg = suite->getRegister(key);
    QVERIFY(reg);
    reg->setValue(value);
    QCOMPARE(reg->getValue(), expected);
}

// One step on a register: an optional setValue, an optional setFieldValue, then the value and one field.
void TestRegisterMapsKxs::fieldEdits_data()
{
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("key");
    QTest::addColumn<qint64>("setValue");   // -1: none
    QTest::addColumn<QString>("setField");  // empty: none
    // fieldValue reaches setFieldValue as an int, so negative values test how a field cuts them to
    // its width.
    QTest::addColumn<int>("fieldValue");
    // value is the expected whole register after both steps. readField is the name passed to
    // getFieldValue, and readValue is its expected result.
    QTest::addColumn<uint>("value");
    QTest::addColumn<QString>("readField");
    QTest::addColumn<int>("readValue");

    // Rows that set no whole value start from the register's reset value, so value then shows the
    // reset bits plus the field change.
    const qint64 none = -1;
    // KXM4417
    QTest::newRow("ldd_trim cut to 3 bits") << "KXM4417" << "laser_diode_driver" << none << "ldd_trim" << 15 << 0x0710u << "ldd_trim" << 7;
    // LDD_TRIM matches nothing because lookup is case-sensitive, so the value stays at reset and
    // ldd_trim still reads 4.
    QTest::newRow("ldd_trim in capitals") << "KXM4417" << "laser_diode_driver" << none << "LDD_TRIM" << 0 << 0x0410u << "ldd_trim" << 4;
    // The key-qualified form stored in m_fieldNames is neither written nor read by these calls:
    // the value stays at reset and the read gives 0.
    QTest::newRow("ldd_trim with key") << "KXM4417" << "laser_diode_driver" << none << "laser_diode_driver.ldd_trim" << 0 << 0x0410u << "laser_diode_driver.ldd_trim" << 0;
    // -1 cut to the two-bit ldd_en gives 3, so bits 0 and 1 join the reset 0x0410 to make 0x0413.
    QTest::newRow("ldd_en -1") << "KXM4417" << "laser_diode_driver" << none << "ldd_en" << -1 << 0x0413u << "ldd_en" << 3;
    // Reading an unknown field name gives 0.
    QTest::newRow("ldd unknown") << "KXM4417" << "laser_diode_driver" << none << "" << 0 << 0x0410u << "ldd" << 0;
    QTest::newRow("ldd_bias after ones") << "KXM4417" << "laser_diode_driver" << qint64(0xffff) << "" << 0 << 0x3f7fu << "ldd_bias" << 7;
    QTest::newRow("i2c_slave_address cut") << "KXM4417" << "i2c_ad_ctrl" << none << "i2c_slave_address" << 0x1ff << 0x007fu << "i2c_slave_address" << 127;
    QTest::newRow("spad_matrix_mode") << "KXM4417" << "spad_scan_ctrl" << qint64(0xffff) << "" << 0 << 0x3f0fu << "spad_matrix_mode" << 7;
    QTest::newRow("temp_comp_slope across words") << "KXM4417" << "temp_comp" << none << "temp_comp_slope" << 0x3ff << 0x000ffc00u << "temp_comp_slope" << 0x3ff;
    QTest::newRow("kxm spad_unit_mask_3 field") << "KXM4417" << "spad_unit_mask_3" << none << "spad_unit_mask" << 0x1234 << 0x234u << "spad_unit_mask" << 0x234;
    QTest::newRow("kxm spad_unit_mask_3 key name") << "KXM4417" << "spad_unit_mask_3" << none << "spad_unit_mask_3" << 0 << 0x3ffu << "spad_unit_mask_3" << 0;
    // 1000000 is 0xf4240; keeping 19 bits leaves 0x74240, which is 475712.
    QTest::newRow("kxm laser_cnts_perfrm 19 bits") << "KXM4417" << "laser_cnts_perfrm" << none << "laser_cnts_perfrm" << 1000000 << 0x74240u << "laser_cnts_perfrm" << 475712;
    // Fields read back unsigned: -2 stored in the 16-bit tdc_en reads 65534.
    QTest::newRow("kxm tdc_en unsigned") << "KXM4417" << "tdc_en" << none << "tdc_en" << -2 << 0xfffeu << "tdc_en" << 65534;
    QTest::newRow("kxm tdc_en reset") << "KXM4417" << "tdc_en" << none << "" << 0 << 0xffffu << "tdc_en" << 65535;
    QTest::newRow("mi_ctrl chip_ori") << "KXM4417" << "mi_ctrl" << qint64(0xffffffff) << "" << 0 << 0x0133u << "chip_ori" << 3;
    QTest::newRow("upi_cop_sa_range cut") << "KXM4417" << "cop_sa_range_max" << none << "upi_cop_sa_range" << 0x1fff << 0x0fff0320u << "upi_cop_sa_range" << 4095;
    QTest::newRow("upi_tdc_cnt_s_out across words") << "KXM4417" << "tdc_trim_out" << none << "upi_tdc_cnt_s_out" << 0xabc << 0x000abc00u << "upi_tdc_cnt_s_out" << 0xabc;
    QTest::newRow("cali_auto_data cut") << "KXM4417" << "cali_auto_data" << none << "cali_auto_data" << 0x12345 << 0x2345u << "cali_auto_data" << 0x2345;
    // 200 is 0xc8; a seven-bit field keeps 0x48, which is 72.
    QTest::newRow("h_pam cut") << "KXM4417" << "h_pam" << none << "h_pam" << 200 << 72u << "h_pam" << 72;
    QTest::newRow("z_range unsigned") << "KXM4417" << "z_range" << qint64(0xffff) << "" << 0 << 0xffffu << "z_range" << 65535;
    QTest::newRow("upi_cop_cal_num") << "KXM4417" << "cop_cal_num" << none << "" << 0 << 0x0019u << "upi_cop_cal_num" << 25;
    // The key is not a field name here, because the only field is upi_cop_cal_num, so the read
    // gives 0. Compare tdc_en, whose field shares the key's name.
    QTest::newRow("cop_cal_num names no field") << "KXM4417" << "cop_cal_num" << none << "cop_cal_num" << 0 << 0x0019u << "cop_cal_num" << 0;
    QTest::newRow("histout_oen bit 0") << "KXM4417" << "histout_oen" << qint64(0x0101) << "" << 0 << 0x0101u << "histout_oen" << 1;
    QTest::newRow("z_axis_max") << "KXM4417" << "z_arix_max" << none << "" << 0 << 0x006fu << "z_axis_max" << 111;
    QTest::newRow("z_arix_max names no field") << "KXM4417" << "z_arix_max" << none << "z_arix_max" << 0 << 0x006fu << "z_arix_max" << 0;
    QTest::newRow("Z_AXIS_MAX names no field") << "KXM4417" << "z_arix_max" << none << "Z_AXIS_MAX" << 0 << 0x006fu << "Z_AXIS_MAX" << 0;
    // 0x3f in the five-bit adc_data_comp_en keeps 31, while the other fields keep their reset
    // bits.
    QTest::newRow("adc_data_comp_en five bits") << "KXM4417" << "adc_smpl_mode" << none << "adc_data_comp_en" << 0x3f << 0x01f2040au << "adc_data_comp_en" << 31;
    // KXS2265
    QTest::newRow("kxs temp_comp_slope") << "KXS2265" << "temp_comp" << none << "temp_comp_slope" << 0x3ff << 0x000ffc00u << "temp_comp_slope" << 0x3ff;
    QTest::newRow("adc_ck_divisor cut") << "KXS2265" << "adc_ck_div" << none << "adc_ck_divisor" << 0x1234 << 0x0234u << "adc_ck_divisor" << 0x234;
    // spad_comb_mode holds one bit: 2 leaves 0 and 3 leaves 1.
    QTest::newRow("spad_comb_mode 2") << "KXS2265" << "spad_comb_mode" << none << "spad_comb_mode" << 2 << 0u << "spad_comb_mode" << 0;
    QTest::newRow("spad_comb_mode 3") << "KXS2265" << "spad_comb_mode" << none << "spad_comb_mode" << 3 << 1u << "spad_comb_mode" << 1;
    // 6250000 is 0x5f5e10; keeping 18 bits leaves 0x35e10, which is 220688.
    QTest::newRow("kxs laser_cnts_perfrm 18 bits") << "KXS2265" << "laser_cnts_perfrm" << none << "laser_cnts_perfrm" << 6250000 << 220688u << "laser_cnts_perfrm" << 220688;
    QTest::newRow("kxs laser_cnts_perfrm all ones") << "KXS2265" << "laser_cnts_perfrm" << qint64(0xffffffff) << "" << 0 << 0x0003ffffu << "laser_cnts_perfrm" << 262143;
    // This row and the next apply the same step. stop_gate takes 0x1ff cut to 255 in the high
    // byte, giving 0xff40, while stop_gate_max in the low byte reads 64, which is 0x40.
    QTest::newRow("stop_gate high byte") << "KXS2265" << "stop_gate" << none << "stop_gate" << 0x1ff << 0xff40u << "stop_gate_max" << 64;
    QTest::newRow("stop_gate reads 255") << "KXS2265" << "stop_gate" << none << "stop_gate" << 0x1ff << 0xff40u << "stop_gate" << 255;
    QTest::newRow("hist_cal_result0_3") << "KXS2265" << "hist_cal_result0_3" << none << "hist_cal_result0" << 0xabcd << 0xabcdu << "hist_cal_result0_3" << 0;
    QTest::newRow("mstart") << "KXS2265" << "mcr" << qint64(1) << "" << 0 << 1u << "mstart" << 1;
    // Neither setting nor reading works in capitals: MSTART reads 0 even though mstart is 1.
    QTest::newRow("MSTART") << "KXS2265" << "mcr" << qint64(1) << "MSTART" << 0 << 1u << "MSTART" << 0;
    // The three rows split one value. tdc_fine_cop sits from bit 12 up and reads 0xabc (2748);
    // tdc_coarse_cop lies below it and reads 0x123 (291); tdc_eoc_cop reads 0.
    QTest::newRow("tdc_data_0 split") << "KXS2265" << "tdc_data_0" << qint64(0x00abc123) << "" << 0 << 0x00abc123u << "tdc_fine_cop" << 2748;
    QTest::newRow("tdc_data_0 coarse") << "KXS2265" << "tdc_data_0" << qint64(0x00abc123) << "" << 0 << 0x00abc123u << "tdc_coarse_cop" << 291;
    QTest::newRow("tdc_data_0 eoc") << "KXS2265" << "tdc_data_0" << qint64(0x00abc123) << "" << 0 << 0x00abc123u << "tdc_eoc_cop" << 0;
    QTest::newRow("tdc_data_2 fine") << "KXS2265" << "tdc_data_2" << none << "tdc_fine_cop" << 0xabc << 0x00abc000u << "tdc_fine_cop" << 0xabc;
    // setFieldValue ignores the qualified name, so 5 is not written and the value stays 0.
    QTest::newRow("tdc_data_0 long name") << "KXS2265" << "tdc_data_0" << none << "tdc_data_0.tdc_coarse_cop" << 5 << 0u << "tdc_data_0.tdc_coarse_cop" << 0;
    QTest::newRow("tdc_index") << "KXS2265" << "tdc_trim_mode" << qint64(0xffffffff) << "" << 0 << 0x0077u << "tdc_index" << 3;
    QTest::newRow("tdc_trim_mode bit 6") << "KXS2265" << "tdc_trim_mode" << qint64(0x0040) << "" << 0 << 0x0040u << "tdc_trim_mode" << 1;
    // 300 is 0x12c. tdc_sub_fix keeps 0x2c (44) in the register's high byte, and the low byte
    // keeps its reset 0x2e.
    QTest::newRow("tdc_sub_fix cut") << "KXS2265" << "sub_fix" << none << "tdc_sub_fix" << 300 << 0x2c2eu << "tdc_sub_fix" << 44;
    QTest::newRow("sub_fix reset") << "KXS2265" << "sub_fix" << none << "" << 0 << 0x642eu << "tdc_sub_fix" << 100;
    QTest::newRow("cop_cal_num cut") << "KXS2265" << "cop_cal_num" << none << "cop_cal_num" << 200 << 72u << "cop_cal_num" << 72;
    QTest::newRow("cop_sa_bgf_range cut") << "KXS2265" << "cop_sa_cfg" << none << "cop_sa_bgf_range" << 0x1ff << 0xff7f3703u << "cop_sa_bgf_range" << 255;
    QTest::newRow("zoom_scale_cfg cut") << "KXS2265" << "tdc_scale_cfg_0" << none << "zoom_scale_cfg" << 0x2000 << 0x00000800u << "zoom_scale_cfg" << 0;
    QTest::newRow("cop_csum_min unsigned") << "KXS2265" << "cop_csum_min" << qint64(0xffff) << "" << 0 << 0xffffu << "cop_csum_min" << 65535;
    // The field value is computed in the row: 100000000 / 400000 = 250.
    QTest::newRow("laser_cycles") << "KXS2265" << "laser_cycles" << none << "laser_cycles" << 100000000 / 400000 << 250u << "laser_cycles" << 250;
    // 0x0abc0123 puts 0xabc in the high half, which is what tdc_cnt_f_out reads.
    QTest::newRow("tdc_cnt_f_out high half") << "KXS2265" << "tdc_cnt_out" << qint64(0x0abc0123) << "" << 0 << 0x0abc0123u << "tdc_cnt_f_out" << 0xabc;
    QTest::newRow("temp_comp_t1") << "KXS2265" << "temp_comp" << none << "temp_comp_t1" << 0x3ff << 0x3ff10000u << "temp_comp_t1" << 0x3ff;
    // 0x3ff lands at bits 2 to 11, giving 0x0ffc.
    QTest::newRow("dac_data of i_dac") << "KXS2265" << "i_dac" << none << "dac_data" << 0x3ff << 0x0ffcu << "dac_data" << 0x3ff;
    // boost_en is written but a different field is read: fault_ot_sd_en must read 1 after the
    // write.
    QTest::newRow("boost_en") << "KXS2265" << "boost" << none << "boost_en" << 1 << 0xecc1u << "fault_ot_sd_en" << 1;
}

void TestRegisterMapsKxs::fieldEdits()
{
    QFETCH(QString, chip);
    QFETCH(QString, key);
    QFETCH(qint64, setValue);
    QFETCH(QString, setField);
    QFETCH(int, fieldValue);
    QFETCH(uint, value);
    QFETCH(QString, readField);
    QFETCH(int, readValue);
    auto suite = buildSuite(chip);
    RegisterBase *reg = suite->getRegister(key);
    QVERIFY(reg);
    // A negative setValue is the none marker. The whole-value write is then skipped and the
    // register starts from reset.
    if (setValue >= 0)
        reg->setValue(uint(setValue));
    // setValue runs before setFieldValue, so a field write always acts on the whole value just
    // written.
    if (!setField.isEmpty())
        reg->setFieldValue(setField, fieldValue);
    QCOMPARE(reg->getValue(), value);
    QCOMPARE(reg->getFieldValue(readField), readValue);
}

// Commands are hex text. A read is the read code, 0002, one address byte plus one length byte,
// then 0000, separated by spaces. A write runs together the write code, a count equal to the data
// bytes plus two, the address and length bytes and the data, then adds a space and 0000.
void TestRegisterMapsKxs::commandTexts()
{
    ZirRegisterKxs2265 kxs;
    RegisterBase *mask0 = kxs.getRegister(QStringLiteral("spad_unit_mask_0"));
    // mask0 is one word at 0x3e, so the read asks for 2 bytes, giving 3e02.
    QCOMPARE(mask0->readCmd(quint16(mask0->m_address), mask0->m_units * mask0->m_unitBytes), QStringLiteral("0400 0002 3e02 0000"));
    mask0->setValue(0xffff);
    // The count 0004 is two data bytes plus two.
    QCOMPARE(mask0->writeValueCmd(), QStringLiteral("030000043e02ffff 0000"));
    RegisterBase *comb = kxs.getRegister(QStringLiteral("spad_comb_mode"));
    QCOMPARE(comb->readCmd(quint16(comb->m_address), 1), QStringLiteral("0400 0002 1201 0000"));
    // writeCmd sends exactly the given text, one byte here, so the count is 0003 and the length is
    // 01. writeValueCmd instead sends the register's full two bytes, giving count 0004.
    QCOMPARE(comb->writeCmd(quint16(comb->m_address), QStringLiteral("01")), QStringLiteral("030000031201" "01 0000"));
    QCOMPARE(comb->writeValueCmd(), QStringLiteral("030000041202" "0100 0000"));
    RegisterBase *cnts = kxs.getRegister(QStringLiteral("laser_cnts_perfrm"));
    QCOMPARE(cnts->readCmd(quint16(cnts->m_address), cnts->m_units * cnts->m_unitBytes), QStringLiteral("0400 0002 0c04 0000"));
    // A two-word register writes four data bytes, so the count is 0006 and the length byte is 04.
    QCOMPARE(cnts->writeValueCmd(), QStringLiteral("030000060c04" "a0860100 0000"));

    ZirRegisterKxm4417 kxm;
    RegisterBase *scale = kxm.getRegister(QStringLiteral("tdc_scale_cfg"));
    QCOMPARE(scale->writeValueCmd(), QStringLiteral("03000006d604" "0008000d 0000"));
    // fromHex skips the spaces, so both sides decode to the same twelve bytes.
    QCOMPARE(QByteArray::fromHex(scale->writeValueCmd().toLatin1()),
             QByteArray::fromHex("03 00 00 06 d6 04 00 08 00 0d 00 00"));
    RegisterBase *last = kxm.getRegister(QStringLiteral("spad_unit_mask_9"));
    // spad_unit_mask_9 sits at 0x24 and is read here with an explicit length of 2.
    QCOMPARE(last->readCmd(quint16(last->m_address), 2), QStringLiteral("0400 0002 2402 0000"));
}

// ZirRegisterFactory::Instance always returns one shared factory whose register set follows the
// type last passed. Each block checks what is logged, what becomes visible and whether objects are
// reused.
void TestRegisterMapsKxs::factory()
{
    ZirRegisterFactory *factory = nullptr;
    {
        // The catcher gathers critical messages while in scope, so each block sees only the
        // messages from its own calls.
        ZirMessageCatcher catcher(QtCriticalMsg);
        // RegisterTypeNone logs exactly one critical message, yet still returns a factory, which
        // then holds no registers.
        factory = ZirRegisterFactory::Instance(RegisterTypeNone);
        QCOMPARE(ZirMessageCatcher::messages().size(), 1);
        QVERIFY(ZirMessageCatcher::messages().first().contains(QLatin1String("Register type error, m_type: 6")));
    }
    QVERIFY(!factory->getRegister(QStringLiteral("spad_unit_mask_0")));
    QVERIFY(factory->getRegisterNames().isEmpty());
    QVERIFY(factory->getRegisterList().isEmpty());

    {
        ZirMessageCatcher catcher(QtCriticalMsg);
        // A valid type returns the same pointer and logs nothing.
        QCOMPARE(ZirRegisterFactory::Instance(RegisterTypeKxs2265), factory);
        QVERIFY(ZirMessageCatcher::messages().isEmpty());
    }
    QCOMPARE(factory->getRegisterNames().size(), 109);
    QCOMPARE(factory->getRegisterList().size(), 109);
    RegisterBase *mask3 = factory->getRegister(QStringLiteral("spad_unit_mask_3"));
    QVERIFY(mask3);
    QCOMPARE(mask3->m_address, 0x44);
    QCOMPARE(QByteArray(mask3->metaObject()->className()), QByteArray("KXS2265::spad_unit_mask_3"));
    // KXS2265 has no spad_unit_mask_8, and Spad_unit_mask_3 fails because lookup is
    // case-sensitive.
    QVERIFY(!factory->getRegister(QStringLiteral("spad_unit_mask_8")));
    QVERIFY(!factory->getRegister(QStringLiteral("Spad_unit_mask_3")));

    // The suites are built once: the same objects, keeping their values, on every later call.
    mask3->setValue(0x1234);
    // Switching to KXM4417 brings in its 98 keys. Its spad_unit_mask_3 is a different object, of
    // class KXM4417::spad_unit_mask.
    QCOMPARE(ZirRegisterFactory::Instance(RegisterTypeKxm4417), factory);
    QCOMPARE(factory->getRegisterNames().size(), 98);
    QVERIFY(!factory->getRegister(QStringLiteral("spad_unit_mask_3"))
             || factory->getRegister(QStringLiteral("spad_unit_mask_3")) != mask3);
    QCOMPARE(QByteArray(factory->getRegister(QStringLiteral("spad_unit_mask_3"))->metaObject()->className()),
             QByteArray("KXM4417::spad_unit_mask"));
    QCOMPARE(ZirRegisterFactory::Instance(RegisterTypeKxs2265), factory);
    // After switching back, mask3 is the identical pointer and still holds 0x1234.
    QCOMPARE(factory->getRegister(QStringLiteral("spad_unit_mask_3")), mask3);
    QCOMPARE(mask3->getValue(), 0x1234u);

    // The maps the business layer reaches by fixed names.
    for (const char *name : {"sub_fix", "cop_cal_num", "laser_cycles", "laser_cnts_perfrm", "spad_comb_mode"})
        QVERIFY2(factory->getRegister(QLatin1String(name)), name);
    // laser_cnts_perfrm must be two words wide here.
    QCOMPARE(factory->getRegister(QStringLiteral("laser_cnts_perfrm"))->m_units, quint16(2));
    // Every type from 2 below RegisterTypeCount must be accepted without any critical message.
    for (int type = 2; type < RegisterTypeCount; ++type) {
        ZirMessageCatcher catcher(QtCriticalMsg);
        ZirRegisterFactory::Instance(static_cast<RegisterType>(type));
        QVERIFY(ZirMessageCatcher::messages().isEmpty());
    }
}

// Kxm4417EnumType declares two enums in Qt's meta-object system and no methods of its own.
// HeatMapSpadMode counts from 0 in declaration order, while each result_acc_mask key holds its own
// bit.
void TestRegisterMapsKxs::enumerations()
{
    const QMetaObject &mo = Kxm4417EnumType::staticMetaObject;
    QCOMPARE(QByteArray(mo.className()), QByteArray("Kxm4417EnumType"));
    QCOMPARE(mo.superClass(), &QObject::staticMetaObject);
    // Subtracting enumeratorOffset counts only the enums declared in this class, not inherited
    // ones.
    QCOMPARE(mo.enumeratorCount() - mo.enumeratorOffset(), 2);
    QCOMPARE(QByteArray(mo.enumerator(mo.enumeratorOffset()).name()), QByteArray("HeatMapSpadMode"));
    QCOMPARE(QByteArray(mo.enumerator(mo.enumeratorOffset() + 1).name()), QByteArray("result_acc_mask"));
    QCOMPARE(mo.methodCount(), QObject::staticMetaObject.methodCount());

    const QMetaEnum modes = mo.enumerator(mo.indexOfEnumerator("HeatMapSpadMode"));
    QVERIFY(modes.isValid());
    QVERIFY(!modes.isFlag());
    const QStringList modeKeys{"mat1x1_16mod_glob", "mat2x2_4to4mod_glob", "mat2x2_16mod_seg", "mat4x4_4to4mod_glob",
                               "mat4x4_4to4mod_seg", "mat4x4_16mod_glob", "mat4x2_4to4mod_seg", "mat4x2_4to4mod_glob",
                               "mat4x2_16mod_seg", "mat8x8_4to4mod_seg", "mat8x8_16mod_seg", "mat8x2_4to4mod_glob",
                               "mat8x2_4to4mod_seg", "mat8x2_16mod_glob"};
    QCOMPARE(modes.keyCount(), modeKeys.size());
    for (int i = 0; i < modeKeys.size(); ++i) {
        QCOMPARE(QString::fromLatin1(modes.key(i)), modeKeys.at(i));
        // Values run from 0 to 13 in key order, so each mode's position is also its value.
        QCOMPARE(modes.value(i), i);
    }
    QCOMPARE(modes.keyToValue("mat8x8_4to4mod_seg"), 9);

    const QMetaEnum masks = mo.enumerator(mo.indexOfEnumerator("result_acc_mask"));
    QVERIFY(masks.isValid());
    // It is registered as a plain enum, not as a flag, even though each value is a single bit.
    QVERIFY(!masks.isFlag());
    const QStringList maskKeys{"cal_sunbase", "cal_mp_intensity", "cal_mp_va", "cal_mp_wt_integer",
                               "cal_sp_intensity", "cal_sp_va", "cal_sp_wt_integer", "cal_mp_sp_wt_fraction",
                               "recal_cal_sunbase", "recal_cal_mp_intensity", "recal_cal_mp_va",
                               "recal_cal_mp_wt_integer", "recal_cal_sp_intensity", "recal_cal_sp_va",
                               "recal_cal_sp_wt_integer", "recal_cal_mp_sp_wt_fraction"};
    QCOMPARE(masks.keyCount(), maskKeys.size());
    for (int i = 0; i < maskKeys.size(); ++i) {
        QCOMPARE(QString::fromLatin1(masks.key(i)), maskKeys.at(i));
        // Key i has value 1 << i, so the sixteen keys fill bits 0 to 15, and the last key is
        // 32768.
        QCOMPARE(masks.value(i), 1 << i);
    }
    QCOMPARE(masks.value(15), 32768);
    QCOMPARE(masks.keyToValue("cal_mp_va"), 4);
    // keyToValue returns -1 for an unknown key.
    QCOMPARE(masks.keyToValue("no_such_key"), -1);
}

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestRegisterMapsKxs)
#include "tst_registermaps_kxs.moc"
