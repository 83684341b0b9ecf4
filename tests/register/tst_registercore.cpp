/*
 * Unit tests of the register engine, run against demo maps defined here. Each demo class only
 * inherits a table register's constructor. ZirFieldDef rows give field name, lowest bit, width and
 * default. ZirRegisterDef rows give key, address, units, copy count, field table, field count and
 * factory, and the suites turn them into register objects through addRegisters. The tests check
 * command text, field packing, indexed copies, meta-objects, suite lookups and rollback, and the
 * factory singleton, with ZirMessageCatcher capturing the Qt log output several of them assert on.
 */
#include "register/RegisterBase.h"
#include "register/RegisterBasePro.h"
#include "register/ZirRegisterFactory.h"
#include "register/ZirRegisterSuite.h"
#include "register/ZirTableRegister.h"
#include "tests/register/ZirMessageCatcher.h"
#include "tests/register/ZirRegisterSweep.h"

#include <QThread>
#include <QtTest>

#include <iterator>
#include <new>

// Small maps of their own, so that the engine is tested apart from the chip tables.
namespace DEMO16 {
// Each demo class adds only Q_OBJECT and the inherited constructor, so metaObjects can check that
// its namespaced name reaches the meta-object while nothing else is added.
class laser_diode_driver : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class spad_unit_mask : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class laser_cnts_perfrm : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class tdc_scale_cfg : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
class image_da : public ZirTableRegister {
    Q_OBJECT
public:
    using ZirTableRegister::ZirTableRegister;
};
} // namespace DEMO16

namespace DEMO32 {
// Classes built on the Pro table register get 4-byte units and 2-byte addresses, as freshRegister
// checks.
class i2c_ctrl : public ZirTableRegisterPro {
    Q_OBJECT
public:
    using ZirTableRegisterPro::ZirTableRegisterPro;
};
class gpio_cfg : public ZirTableRegisterPro {
    Q_OBJECT
public:
    using ZirTableRegisterPro::ZirTableRegisterPro;
};
class core0_boot_cfg : public ZirTableRegisterPro {
    Q_OBJECT
public:
    using ZirTableRegisterPro::ZirTableRegisterPro;
};
} // namespace DEMO32

namespace {

// The defaults pack to 0x0410: ldd_pw 2 at bit 3 gives 0x10 and ldd_trim 4 at bit 8 gives 0x400.
// Bit 7 and bits 14–15 belong to no field, so the field mask is 0x3f7f.
const ZirFieldDef lddFields[] = {{"ldd_en", 0, 2, 0}, {"ldd_mode", 2, 1, 0}, {"ldd_pw", 3, 2, 2},
                                 {"ldd_drv", 5, 2, 0}, {"ldd_trim", 8, 3, 4}, {"ldd_bias", 11, 3, 0}};
const ZirFieldDef maskFields[] = {{"spad_unit_mask", 0, 10, 1023}};
// A 19-bit field in a register of two 16-bit units, so the field crosses the unit boundary.
const ZirFieldDef cntsFields[] = {{"laser_cnts_perfrm", 0, 19, 80000}};
// Two 13-bit fields at bits 0 and 16 leave bits 13–15 and 29–31 unmapped; the defaults give 0x0800
// | 0x0d00 << 16 = 0x0d000800.
const ZirFieldDef scaleFields[] = {{"map_scale_cfg", 0, 13, 2048}, {"zoom_scale_cfg", 16, 13, 3328}};
// A 32-bit field in a 3-unit, 6-byte register: the value holds 32 bits, so the top two bytes of
// the write text stay 00.
const ZirFieldDef imageFields[] = {{"image_da", 0, 32, 0x03040506}};

// A copy count of 0 makes one register under the bare key. A count of 10 makes spad_unit_mask_0 to
// _9, each 1 unit × 2 bytes above the last, so copy 3 sits at 0x12 + 6 = 0x18.
const ZirRegisterDef demo16[] = {
    {"laser_diode_driver", 0x74, 1, 0, lddFields, 6, zirCreateRegister<DEMO16::laser_diode_driver>},
    {"spad_unit_mask", 0x12, 1, 10, maskFields, 1, zirCreateRegister<DEMO16::spad_unit_mask>},
    {"laser_cnts_perfrm", 0x38, 2, 0, cntsFields, 1, zirCreateRegister<DEMO16::laser_cnts_perfrm>},
    {"tdc_scale_cfg", 0xc4, 2, 4, scaleFields, 2, zirCreateRegister<DEMO16::tdc_scale_cfg>},
    {"image_da", 0x80, 3, 0, imageFields, 1, zirCreateRegister<DEMO16::image_da>},
};

// The defaults pack to 0x382c: 0x2c in bits 0–6, 0x8 at bit 8 gives 0x800, and 0x3 at bit 12 gives
// 0x3000. Bit 7 is unmapped, so the field mask is 0xff7f.
const ZirFieldDef i2cFields[] = {{"i2c_slave_address", 0, 7, 0x2c}, {"i2c_fitr_depth", 8, 4, 0x8},
                                 {"i2c_sda_hold", 12, 3, 0x3}, {"i2c_cfg_change", 15, 1, 0}};
const ZirFieldDef gpioFields[] = {{"func_sel", 0, 3, 1}, {"pad_st_en", 8, 1, 0}};
const ZirFieldDef bootFields[] = {{"core0_reset_vector_reg", 0, 32, 0}};

// gpio_cfg has 8 copies 4 bytes apart: gpio_cfg_3 at 0x024 + 12 = 0x030 and gpio_cfg_7 at 0x040.
const ZirRegisterDef demo32[] = {
    {"i2c_ctrl", 0x008, 1, 0, i2cFields, 4, zirCreateRegister<DEMO32::i2c_ctrl>},
    {"gpio_cfg", 0x024, 1, 8, gpioFields, 2, zirCreateRegister<DEMO32::gpio_cfg>},
    {"core0_boot_cfg", 0x010, 1, 0, bootFields, 1, zirCreateRegister<DEMO32::core0_boot_cfg>},
};

class DemoSuite16 : public ZirRegisterSuite
{
public:
    DemoSuite16() { addRegisters(demo16, int(std::size(demo16))); }
};

class DemoSuite32 : public ZirRegisterSuite
{
public:
    DemoSuite32() { addRegisters(demo32, int(std::size(demo32))); }
};

// A register class that counts its live objects and can be told to fail on its k-th creation.
int liveCounted = 0;
// Number of creations still allowed: k lets k objects be built and makes the (k+1)-th throw. Since
// -1 only grows more negative, it never fails.
int createBeforeFailure = -1;

class Counted : public ZirTableRegister
{
public:
    Counted(const ZirRegisterDef &def, unsigned index) : ZirTableRegister(def, index) { ++liveCounted; }
    ~Counted() override { --liveCounted; }
};

// Throws before allocating, so a failed call leaves liveCounted unchanged and the count reflects
// only objects that were actually built.
RegisterBase *createCountedOrFail(const ZirRegisterDef &def, unsigned index)
{
    if (createBeforeFailure == 0)
        throw std::bad_alloc();
    --createBeforeFailure;
    return new Counted(def, index);
}

// plain gives one object and copy gives five (copy_0 to copy_4, 2 bytes apart from 0x02), so a
// full build makes 6 Counted objects.
const ZirRegisterDef countedRows[] = {
    {"plain", 0x00, 1, 0, maskFields, 1, createCountedOrFail},
    {"copy", 0x02, 1, 5, maskFields, 1, createCountedOrFail},
};

class CountedSuite : public ZirRegisterSuite
{
public:
    // rows picks how many rows of countedRows are added; addAgain adds both rows once more,
    // producing keys that already exist.
    explicit CountedSuite(int rows) { addRegisters(countedRows, rows); }
    void addAgain() { addRegisters(countedRows, int(std::size(countedRows))); }
};


} // namespace

class TestRegisterCore : public QObject
{
    Q_OBJECT

private slots:
    void baseDefaults();
    void readCmd_data();
    void readCmd();
    void writeCmd_data();
    void writeCmd();
    void writeCmdOddLength();
    void writeValueCmd_data();
    void writeValueCmd();
    void bitsOutsideTheFields_data();
    void bitsOutsideTheFields();
    void freshRegister();
    void fieldOperations();
    void wideAndCrossingFields();
    void indexedCopies();
    void metaObjects();
    void suiteLookups();
    void sweepDemoSuites();
    void suiteRollsBackFailedBuild();
    void factoryTypeOutOfRange();
    void factoryOnceAcrossThreads();
};

void TestRegisterCore::baseDefaults()
{
    RegisterBase base;
    QCOMPARE(base.parent(), nullptr);
    QCOMPARE(base.m_writeCode, QStringLiteral("0300"));
    QCOMPARE(base.m_readCode, QStringLiteral("0400"));
    QVERIFY(base.m_fieldNames.isEmpty());
    QCOMPARE(base.m_unitBytes, 2);
    QCOMPARE(base.m_addrBytes, 1);
    // A bare RegisterBase has no fields, so both writes are ignored and both reads give 0.
    base.setValue(0x1234);
    base.setFieldValue(QStringLiteral("x"), 5);
    QCOMPARE(base.getValue(), 0u);
    QCOMPARE(base.getFieldValue(QStringLiteral("x")), 0);

    RegisterBasePro pro;
    QCOMPARE(pro.m_unitBytes, 4);
    QCOMPARE(pro.m_addrBytes, 2);
    QCOMPARE(pro.m_writeCode, QStringLiteral("0300"));
    // RegisterBasePro reports RegisterBase's meta-object, and RegisterBase adds no methods or
    // properties beyond QObject's.
    QCOMPARE(pro.metaObject(), &RegisterBase::staticMetaObject);
    QCOMPARE(QByteArray(RegisterBase::staticMetaObject.className()), QByteArray("RegisterBase"));
    QCOMPARE(RegisterBase::staticMetaObject.superClass(), &QObject::staticMetaObject);
    QCOMPARE(RegisterBase::staticMetaObject.methodCount(), QObject::staticMetaObject.methodCount());
    QCOMPARE(RegisterBase::staticMetaObject.propertyCount(), QObject::staticMetaObject.propertyCount());
}

void TestRegisterCore::readCmd_data()
{
    // Expected text is the read code, a 4-digit count of the bytes that follow (address bytes plus
    // one), the address in hex padded to two digits per address byte, the byte count as two hex
    // digits, then " 0000". For the 32-bit row: 2 + 1 gives 0003, then 0794 and 04.
    QTest::addColumn<bool>("wide");
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("byteCount");
    QTest::addColumn<QString>("expected");
    QTest::newRow("16-bit 0x12") << false << 0x12 << 2 << "0400 0002 1202 0000";
    QTest::newRow("32-bit 0x794") << true << 0x794 << 4 << "0400 0003 079404 0000";
    QTest::newRow("16-bit one byte") << false << 0xd6 << 1 << "0400 0002 d601 0000";
    QTest::newRow("16-bit two words") << false << 0x0c << 4 << "0400 0002 0c04 0000";
    QTest::newRow("16-bit seven words") << false << 0x20 << 14 << "0400 0002 200e 0000";
    QTest::newRow("32-bit 0x008") << true << 0x008 << 4 << "0400 0003 000804 0000";
    // Padding does not cut the address: 0x1ab with one address byte still prints three digits.
    QTest::newRow("address wider than its digits") << false << 0x1ab << 2 << "0400 0002 1ab02 0000";
}

void TestRegisterCore::readCmd()
{
    QFETCH(bool, wide);
    QFETCH(int, address);
    QFETCH(int, byteCount);
    QFETCH(QString, expected);
    RegisterBase narrow;
    RegisterBasePro pro;
    // One reference runs the same rows on either base; the Pro object is bound for 32-bit rows.
    RegisterBase &reg = wide ? static_cast<RegisterBase &>(pro) : narrow;
    QCOMPARE(reg.readCmd(quint16(address), byteCount), expected);
    // QByteArray::fromHex skips the blanks, so the trailing group must decode to two zero bytes.
    QCOMPARE(QByteArray::fromHex(reg.readCmd(quint16(address), byteCount).toLatin1()).right(2), QByteArray(2, '\0'));
}

void TestRegisterCore::writeCmd_data()
{
    // Expected text is the write code, a 4-digit count of the following bytes (address bytes + 1 +
    // data bytes), the address, the data byte count, the data bytes in reverse order, then "
    // 0000". For "000186a0": 1 + 1 + 4 = 0006, then 0c, 04 and a0860100.
    QTest::addColumn<bool>("wide");
    QTest::addColumn<int>("address");
    QTest::addColumn<QString>("hexData");
    QTest::addColumn<QString>("expected");
    QTest::newRow("16-bit 00ff") << false << 0x12 << "00ff" << "030000041202ff00 0000";
    // Blanks are dropped before the data is split into bytes, so all three spellings give the same
    // command.
    QTest::newRow("blank inside") << false << 0x12 << "00 ff" << "030000041202ff00 0000";
    QTest::newRow("blanks around") << false << 0x12 << " 00 ff " << "030000041202ff00 0000";
    // Empty data still yields a command: the count 0002 covers only the address byte 12 and the
    // byte count 00.
    QTest::newRow("empty") << false << 0x12 << "" << "030000021200 0000";
    // Hex digits are copied rather than re-encoded, so their case survives the byte reversal.
    QTest::newRow("letter case kept") << false << 0x12 << "ABcd" << "030000041202cdAB 0000";
    QTest::newRow("four bytes") << false << 0x0c << "000186a0" << "030000060c04a0860100 0000";
    QTest::newRow("32-bit two bytes") << true << 0x794 << "0102" << "030000050794020201 0000";
    QTest::newRow("32-bit four bytes") << true << 0x008 << "0000382c" << "03000007000804" "2c380000 0000";
}

void TestRegisterCore::writeCmd()
{
    QFETCH(bool, wide);
    QFETCH(int, address);
    QFETCH(QString, hexData);
    QFETCH(QString, expected);
    RegisterBase narrow;
    RegisterBasePro pro;
    RegisterBase &reg = wide ? static_cast<RegisterBase &>(pro) : narrow;
    QCOMPARE(reg.writeCmd(quint16(address), hexData), expected);
}

void TestRegisterCore::writeCmdOddLength()
{
    RegisterBase reg;
    // Catches debug messages so the rejection log can be checked.
    ZirMessageCatcher catcher(QtDebugMsg);
    // Three digits cannot form whole bytes, so writeCmd returns an empty string and logs the
    // input.
    QCOMPARE(reg.writeCmd(0x12, QStringLiteral("0ff")), QString());
    // Blanks are removed before the length check: "0 f f" leaves three digits and is rejected too,
    // making two messages.
    QCOMPARE(reg.writeCmd(0x12, QStringLiteral("0 f f")), QString());
    QCOMPARE(ZirMessageCatcher::messages().size(), 2);
    QVERIFY(ZirMessageCatcher::messages().at(0).contains(QLatin1String("RegisterBase::writeCmd")));
    QVERIFY(ZirMessageCatcher::messages().at(0).contains(QLatin1String("wrong hexData:  ")));
    QVERIFY(ZirMessageCatcher::messages().at(0).contains(QLatin1String("0ff")));
}

// writeValueCmd writes units × unit bytes of the value, lowest byte first. For laser_cnts_perfrm,
// 2 units × 2 bytes give a count of 04, and 0x00013880 becomes 80 38 01 00.
void TestRegisterCore::writeValueCmd_data()
{
    QTest::addColumn<QString>("suite");
    QTest::addColumn<QString>("key");
    QTest::addColumn<uint>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("32-bit one word") << "32" << "core0_boot_cfg" << 0x0102u << "0300000700100402010000 0000";
    QTest::newRow("16-bit one word") << "16" << "laser_diode_driver" << 0x0410u << "0300000474021004 0000";
    QTest::newRow("16-bit two words") << "16" << "laser_cnts_perfrm" << 0x00013880u << "030000063804803801" "00 0000";
    // The copy's own address, 0x12 + 3 × 2 = 0x18, goes into the command.
    QTest::newRow("16-bit indexed copy") << "16" << "spad_unit_mask_3" << 0x0155u << "030000041802" "5501 0000";
    // Three 16-bit units need 6 bytes while the value holds 4, so the last two bytes are 00.
    QTest::newRow("16-bit three words") << "16" << "image_da" << 0xffffffffu << "0300000880" "06ffffffff0000 0000";
    QTest::newRow("32-bit copy") << "32" << "gpio_cfg_7" << 0x101u << "030000070040040101" "0000 0000";
}

void TestRegisterCore::writeValueCmd()
{
    QFETCH(QString, suite);
    QFETCH(QString, key);
    QFETCH(uint, value);
    QFETCH(QString, expected);
    DemoSuite16 s16;
    DemoSuite32 s32;
    // Both suites are built so each row can pick one by name; the register is the suite's own
    // object.
    RegisterBase *reg = (suite == QLatin1String("16") ? static_cast<ZirRegisterSuite &>(s16) : s32).getRegister(key);
    QVERIFY(reg);
    reg->setValue(value);
    QCOMPARE(reg->getValue(), value);
    QCOMPARE(reg->writeValueCmd(), expected);
}

// packed is the union of field bits: ldd gives 0x3f7f, laser_cnts_perfrm's 19 bits give 0x7ffff,
// and gpio_cfg's bits 0–2 and 8 give 0x107.
void TestRegisterCore::bitsOutsideTheFields_data()
{
    QTest::addColumn<QString>("suite");
    QTest::addColumn<QString>("key");
    QTest::addColumn<uint>("value");
    QTest::addColumn<uint>("packed");
    QTest::addColumn<uint>("width");
    QTest::addColumn<QString>("expected");
    QTest::newRow("16-bit one word") << "16" << "laser_diode_driver" << 0xffffu << 0x3f7fu << 0xffffu
                                     << "0300000474027f3f 0000";
    QTest::newRow("16-bit two words") << "16" << "laser_cnts_perfrm" << 0xffffffffu << 0x7ffffu << 0xffffffffu
                                      << "030000063804ffff0700 0000";
    QTest::newRow("16-bit three words") << "16" << "image_da" << 0xffffffffu << 0xffffffffu << 0xffffffffu
                                        << "030000088006ffffffff0000 0000";
    QTest::newRow("32-bit copy") << "32" << "gpio_cfg_7" << 0xffffffffu << 0x107u << 0xffffffffu
                                 << "0300000700400407010000 0000";
}

// setValue packs the fields: bits that no field covers are left out of getValue and of the write text.
// widthMask is the register's own width (at most 32 bits), whatever its fields cover.
void TestRegisterCore::bitsOutsideTheFields()
{
    QFETCH(QString, suite);
    QFETCH(QString, key);
    QFETCH(uint, value);
    QFETCH(uint, packed);
    QFETCH(uint, width);
    QFETCH(QString, expected);
    DemoSuite16 s16;
    DemoSuite32 s32;
    RegisterBase *reg = (suite == QLatin1String("16") ? static_cast<ZirRegisterSuite &>(s16) : s32).getRegister(key);
    QVERIFY(reg);
    // widthMask follows units × unit bytes alone: 2 bytes give 0xffff, and 4 or more give all 32
    // bits.
    QCOMPARE(reg->widthMask(), width);
    QCOMPARE(reg->valueMask(), packed);
    reg->setValue(value);
    QCOMPARE(reg->getValue(), packed);
    QCOMPARE(reg->writeValueCmd(), expected);
}

void TestRegisterCore::freshRegister()
{
    // Built directly from its row with index 0; a row with copy count 0 keeps the bare key in the
    // field names.
    DEMO32::i2c_ctrl reg(demo32[0], 0);
    QCOMPARE(reg.m_address, 0x008);
    QCOMPARE(reg.m_units, quint16(1));
    QCOMPARE(reg.m_unitBytes, 4);
    QCOMPARE(reg.m_addrBytes, 2);
    QCOMPARE(reg.m_writeCode, QStringLiteral("0300"));
    QCOMPARE(reg.m_readCode, QStringLiteral("0400"));
    QCOMPARE(reg.m_fieldNames, QStringList({"i2c_ctrl.i2c_slave_address", "i2c_ctrl.i2c_fitr_depth",
                                            "i2c_ctrl.i2c_sda_hold", "i2c_ctrl.i2c_cfg_change"}));
    // The constructor loads the field defaults, giving 0x382c.
    QCOMPARE(reg.getValue(), 0x0000382cu);
    QCOMPARE(reg.getFieldValue(QStringLiteral("i2c_slave_address")), 0x2c);

    DEMO16::laser_diode_driver ldd(demo16[0], 0);
    QCOMPARE(ldd.m_unitBytes, 2);
    QCOMPARE(ldd.m_addrBytes, 1);
    QCOMPARE(ldd.getValue(), 0x0410u);
    QCOMPARE(ldd.getFieldValue(QStringLiteral("ldd_trim")), 4);
}

void TestRegisterCore::fieldOperations()
{
    DEMO16::laser_diode_driver ldd(demo16[0], 0);
    // ldd_trim is 3 bits wide, so 15 is cut to 7 and the value becomes 0x0700 | 0x0010.
    ldd.setFieldValue(QStringLiteral("ldd_trim"), 15);
    QCOMPARE(ldd.getFieldValue(QStringLiteral("ldd_trim")), 7);
    QCOMPARE(ldd.getValue(), 0x0710u);
    // Field lookup is exact: capitals, the key-prefixed name, a prefix and a trailing blank all
    // match nothing and leave the value unchanged.
    ldd.setFieldValue(QStringLiteral("LDD_TRIM"), 0);
    ldd.setFieldValue(QStringLiteral("laser_diode_driver.ldd_trim"), 0);
    ldd.setFieldValue(QStringLiteral("ldd_tri"), 0);
    ldd.setFieldValue(QStringLiteral("ldd_trim "), 0);
    QCOMPARE(ldd.getValue(), 0x0710u);
    // -1 sets every bit of the 2-bit field, which reads back as 3.
    ldd.setFieldValue(QStringLiteral("ldd_en"), -1);
    QCOMPARE(ldd.getFieldValue(QStringLiteral("ldd_en")), 3);
    QCOMPARE(ldd.getValue(), 0x0713u);
    QCOMPARE(ldd.getFieldValue(QStringLiteral("ldd")), 0);
    // setValue keeps only field bits: both 0xffff and 0xffffffff pack to 0x3f7f.
    ldd.setValue(0xffff);
    QCOMPARE(ldd.getValue(), 0x3f7fu);
    ldd.setValue(0xffffffffu);
    QCOMPARE(ldd.getValue(), 0x3f7fu);
    QCOMPARE(ldd.getFieldValue(QStringLiteral("ldd_bias")), 7);
    ldd.setValue(0);
    QCOMPARE(ldd.getValue(), 0u);
    QCOMPARE(ldd.getFieldValue(QStringLiteral("ldd_pw")), 0);

    DEMO32::i2c_ctrl i2c(demo32[0], 0);
    i2c.setValue(0xffffffffu);
    QCOMPARE(i2c.getValue(), 0x0000ff7fu);
    i2c.setValue(0x0000382cu);
    // 0x1f is cut to the 4-bit width, 0xf, and replaces the 0x8 at bit 8, so 0x382c becomes
    // 0x3f2c.
    i2c.setFieldValue(QStringLiteral("i2c_fitr_depth"), 0x1f);
    QCOMPARE(i2c.getValue(), 0x00003f2cu);
}

void TestRegisterCore::wideAndCrossingFields()
{
    DEMO16::laser_cnts_perfrm cnts(demo16[2], 0);
    QCOMPARE(cnts.getValue(), 0x00013880u);
    // 1000000 exceeds 19 bits; cutting it keeps 1000000 − 524288 = 475712.
    cnts.setFieldValue(QStringLiteral("laser_cnts_perfrm"), 1000000);
    QCOMPARE(cnts.getFieldValue(QStringLiteral("laser_cnts_perfrm")), 475712);
    cnts.setValue(0xffffffffu);
    QCOMPARE(cnts.getValue(), 0x0007ffffu);

    DEMO16::image_da image(demo16[4], 0);
    QCOMPARE(image.getValue(), 0x03040506u);
    image.setValue(0xffffffffu);
    QCOMPARE(image.getValue(), 0xffffffffu);
    // A 32-bit field reads back through int, so all ones show as -1.
    QCOMPARE(image.getFieldValue(QStringLiteral("image_da")), -1);

    DEMO32::core0_boot_cfg boot(demo32[2], 0);
    boot.setFieldValue(QStringLiteral("core0_reset_vector_reg"), -1);
    QCOMPARE(boot.getValue(), 0xffffffffu);
    QCOMPARE(boot.getFieldValue(QStringLiteral("core0_reset_vector_reg")), -1);
    // Negative input is taken as its 32-bit pattern: −1862270718 + 2^32 = 0x91000102.
    boot.setFieldValue(QStringLiteral("core0_reset_vector_reg"), -1862270718);
    QCOMPARE(boot.getValue(), 0x91000102u);

    DEMO16::tdc_scale_cfg scale(demo16[3], 0);
    QCOMPARE(scale.getValue(), 0x0d000800u);
    // 0x2000 is one above the 13-bit maximum, so zoom_scale_cfg becomes 0 and only map_scale_cfg's
    // 0x800 remains.
    scale.setFieldValue(QStringLiteral("zoom_scale_cfg"), 0x2000);
    QCOMPARE(scale.getValue(), 0x00000800u);
}

void TestRegisterCore::indexedCopies()
{
    // Outside a suite an indexed copy keeps the base address but names its fields by its index.
    DEMO32::gpio_cfg loose(demo32[1], 3);
    QCOMPARE(loose.m_address, 0x024);
    QCOMPARE(loose.m_fieldNames, QStringList({"gpio_cfg_3.func_sel", "gpio_cfg_3.pad_st_en"}));

    // In a suite each copy sits at base + index × units × unit bytes: copy 3 at 0x12 + 6 = 0x18,
    // copy 9 at 0x24, and tdc_scale_cfg_3 at 0xc4 + 3 × 4.
    DemoSuite16 s16;
    RegisterBase *mask3 = s16.getRegister(QStringLiteral("spad_unit_mask_3"));
    QVERIFY(mask3);
    QCOMPARE(mask3->m_address, 0x18);
    QCOMPARE(mask3->m_fieldNames, QStringList{"spad_unit_mask_3.spad_unit_mask"});
    QCOMPARE(mask3->getFieldValue(QStringLiteral("spad_unit_mask")), 1023);
    // Fields are named without the copy suffix, and the full key is not a field.
    QCOMPARE(mask3->getFieldValue(QStringLiteral("spad_unit_mask_3")), 0);
    // 0x1234 is cut to 10 bits, giving 0x234, while the neighbouring copy keeps its default 0x3ff.
    mask3->setFieldValue(QStringLiteral("spad_unit_mask"), 0x1234);
    QCOMPARE(mask3->getValue(), 0x234u);
    QCOMPARE(s16.getRegister(QStringLiteral("spad_unit_mask_2"))->getValue(), 0x3ffu);
    QCOMPARE(s16.getRegister(QStringLiteral("spad_unit_mask_9"))->m_address, 0x24);
    QCOMPARE(s16.getRegister(QStringLiteral("tdc_scale_cfg_3"))->m_address, 0xc4 + 12);
    // A copied row has no register under its bare key, and copy numbers stop at count − 1.
    QVERIFY(!s16.getRegister(QStringLiteral("spad_unit_mask")));
    QVERIFY(!s16.getRegister(QStringLiteral("spad_unit_mask_10")));

    DemoSuite32 s32;
    QCOMPARE(s32.getRegister(QStringLiteral("gpio_cfg_3"))->m_address, 0x030);
    QCOMPARE(s32.getRegister(QStringLiteral("gpio_cfg_7"))->m_address, 0x040);
    RegisterBase *gpio0 = s32.getRegister(QStringLiteral("gpio_cfg_0"));
    RegisterBase *gpio1 = s32.getRegister(QStringLiteral("gpio_cfg_1"));
    // Each copy holds its own value: changing gpio_cfg_0 leaves gpio_cfg_1 at its default of 1.
    gpio0->setFieldValue(QStringLiteral("func_sel"), 5);
    QCOMPARE(gpio0->getFieldValue(QStringLiteral("func_sel")), 5);
    QCOMPARE(gpio1->getFieldValue(QStringLiteral("func_sel")), 1);
}

void TestRegisterCore::metaObjects()
{
    DemoSuite16 s16;
    DemoSuite32 s32;
    RegisterBase *ldd = s16.getRegister(QStringLiteral("laser_diode_driver"));
    RegisterBase *mask = s16.getRegister(QStringLiteral("spad_unit_mask_4"));
    RegisterBase *i2c = s32.getRegister(QStringLiteral("i2c_ctrl"));
    QCOMPARE(QByteArray(ldd->metaObject()->className()), QByteArray("DEMO16::laser_diode_driver"));
    QCOMPARE(QByteArray(mask->metaObject()->className()), QByteArray("DEMO16::spad_unit_mask"));
    QCOMPARE(QByteArray(i2c->metaObject()->className()), QByteArray("DEMO32::i2c_ctrl"));
    for (RegisterBase *reg : {ldd, mask, i2c}) {
        const QMetaObject *mo = reg->metaObject();
        // The demo class's superclass is RegisterBase's meta-object, and it adds no methods,
        // properties, enums or class info.
        QCOMPARE(mo->superClass(), &RegisterBase::staticMetaObject);
        QCOMPARE(mo->methodCount(), QObject::staticMetaObject.methodCount());
        QCOMPARE(mo->propertyCount(), QObject::staticMetaObject.propertyCount());
        QCOMPARE(mo->enumeratorCount(), 0);
        QCOMPARE(mo->classInfoCount(), 0);
        QCOMPARE(reg->qt_metacast(mo->className()), static_cast<void *>(reg));
        QCOMPARE(reg->qt_metacast("RegisterBase"), static_cast<void *>(reg));
        QCOMPARE(reg->qt_metacast("QObject"), static_cast<void *>(reg));
        // The Pro name is not in the cast chain, even for the DEMO32 class.
        QCOMPARE(reg->qt_metacast("RegisterBasePro"), nullptr);
        QCOMPARE(reg->qt_metacast(nullptr), nullptr);
        QVERIFY(qobject_cast<RegisterBase *>(reg));
        QCOMPARE(reg->parent(), nullptr);
    }
    // A class name from the other namespace, or a sibling class's name, does not cast.
    QCOMPARE(i2c->qt_metacast("DEMO16::i2c_ctrl"), nullptr);
    QCOMPARE(ldd->qt_metacast("DEMO16::spad_unit_mask"), nullptr);
}

void TestRegisterCore::suiteLookups()
{
    DemoSuite16 s16;
    const QStringList names = s16.getRegisterNames();
    // 17 keys: one for each of the three uncopied rows, ten spad_unit_mask copies and four
    // tdc_scale_cfg copies.
    QCOMPARE(names.size(), 1 + 10 + 1 + 4 + 1);
    QCOMPARE(names.first(), QStringLiteral("image_da"));
    QCOMPARE(names.last(), QStringLiteral("tdc_scale_cfg_3"));
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    // Keys come back in string order; with copy numbers below 10 this also keeps the copies in
    // numeric order.
    QCOMPARE(names, sorted);
    QCOMPARE(names.indexOf(QStringLiteral("spad_unit_mask_1")) + 1, names.indexOf(QStringLiteral("spad_unit_mask_2")));
    const QList<RegisterBase *> list = s16.getRegisterList();
    QCOMPARE(list.size(), names.size());
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(list.at(i), s16.getRegister(names.at(i)));
    // Lookup is case-sensitive, and an empty key finds nothing.
    QVERIFY(!s16.getRegister(QStringLiteral("Laser_diode_driver")));
    QVERIFY(!s16.getRegister(QString()));
    QCOMPARE(s16.getRegisterNames().size(), names.size()); // lookups add no key
}

void TestRegisterCore::sweepDemoSuites()
{
    DemoSuite16 s16;
    DemoSuite32 s32;
    // Runs the black-box sweep over every register of both suites; on failure the problems are
    // printed one per line.
    QStringList problems = ZirRegisterSweep::checkSuite(&s16) + ZirRegisterSweep::checkSuite(&s32);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestRegisterCore::suiteRollsBackFailedBuild()
{
    liveCounted = 0;
    // Each pass lets failAt objects be built, so the six-object build fails at each position from
    // the first to the last. liveCounted back at 0 shows the suite deleted what it had built.
    for (int failAt = 0; failAt < 6; ++failAt) {
        createBeforeFailure = failAt;
        bool thrown = false;
        try {
            CountedSuite suite(2);
        } catch (const std::bad_alloc &) {
            thrown = true;
        }
        QVERIFY(thrown);
        QCOMPARE(liveCounted, 0);
    }
    createBeforeFailure = -1;
    {
        // With no failure all six Counted objects exist, and copy_4 sits at 0x02 + 4 × 2 = 0x0a.
        CountedSuite suite(2);
        QCOMPARE(liveCounted, 6);
        QCOMPARE(suite.getRegister(QStringLiteral("copy_4"))->m_address, 0x0a);
        // A failing second fill leaves what the first one built.
        createBeforeFailure = 3;
        // Three more objects are built before the fourth creation throws. liveCounted back at 6
        // and six names show they were removed.
        QVERIFY_EXCEPTION_THROWN(suite.addAgain(), std::bad_alloc);
        QCOMPARE(liveCounted, 6);
        QCOMPARE(suite.getRegisterNames().size(), 6);
        // Repeated keys are reported and the later copy is dropped.
        createBeforeFailure = -1;
        ZirMessageCatcher catcher(QtCriticalMsg);
        // All six keys already exist, so each one raises one critical message and the live count
        // stays at 6.
        suite.addAgain();
        QCOMPARE(ZirMessageCatcher::messages().size(), 6);
        QCOMPARE(liveCounted, 6);
    }
    // Leaving the scope destroys the suite and, with it, every register it owns.
    QCOMPARE(liveCounted, 0);
}

void TestRegisterCore::factoryTypeOutOfRange()
{
    ZirRegisterFactory *factory = nullptr;
    {
        ZirMessageCatcher catcher(QtCriticalMsg);
        // An out-of-range type still yields a factory object, after one critical message naming
        // the type and the function.
        factory = ZirRegisterFactory::Instance(RegisterTypeNone);
        QCOMPARE(ZirMessageCatcher::messages().size(), 1);
        QVERIFY(ZirMessageCatcher::messages().at(0).contains(QLatin1String("Register type error, m_type: 6")));
        QVERIFY(ZirMessageCatcher::messages().at(0).contains(QLatin1String("ZirRegisterFactory::Instance")));
    }
    QVERIFY(factory);
    // That factory holds no registers.
    QVERIFY(!factory->getRegister(QStringLiteral("mcr")));
    QVERIFY(factory->getRegisterNames().isEmpty());
    QVERIFY(factory->getRegisterList().isEmpty());
    {
        ZirMessageCatcher catcher(QtCriticalMsg);
        // Later calls return the same object whatever the type: an out-of-range type logs again,
        // while valid types log nothing.
        QCOMPARE(ZirRegisterFactory::Instance(static_cast<RegisterType>(-1)), factory);
        QCOMPARE(ZirMessageCatcher::messages().size(), 1);
        for (int type = 0; type < RegisterTypeCount; ++type)
            QCOMPARE(ZirRegisterFactory::Instance(static_cast<RegisterType>(type)), factory);
        QCOMPARE(ZirMessageCatcher::messages().size(), 1);
    }
}

void TestRegisterCore::factoryOnceAcrossThreads()
{
    // Each thread writes only its own slot of seen, which the lambda captures by reference. Every
    // thread is joined before seen is read.
    QVector<ZirRegisterFactory *> seen(8, nullptr);
    QList<QThread *> threads;
    for (int i = 0; i < seen.size(); ++i)
        threads << QThread::create([&seen, i] { seen[i] = ZirRegisterFactory::Instance(RegisterTypeKxs2265); });
    for (QThread *t : threads)
        t->start();
    // wait joins each thread before it is deleted.
    for (QThread *t : threads) {
        t->wait();
        delete t;
    }
    // Every thread and the main thread must get one and the same instance.
    ZirRegisterFactory *factory = ZirRegisterFactory::Instance(RegisterTypeKxs2265);
    for (ZirRegisterFactory *f : seen)
        QCOMPARE(f, factory);
}

// Runs the test slots without a GUI application; the .moc include supplies the meta-object code
// for the Q_OBJECT classes defined here.
QTEST_GUILESS_MAIN(TestRegisterCore)
#include "tst_registercore.moc"
