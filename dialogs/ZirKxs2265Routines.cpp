/*
 * Drives a KXS2265 chip register by register through text commands of the business layer.
 * i2c_master_Send and i2c_master_Rev turn a register address and bytes into a command string and
 * back. KXS2265_WriteReg builds on them a width-aware write that, unless the mask is
 * KXS2265_PlainMask, first reads the register and merges the masked bits into the old value.
 * KXS2265_WriteRegTable runs End-terminated rows of such writes in order. The chip routines fill
 * local tables or call setBits, clearBits and writePlain, so each bit field they name is placed
 * here by shifts and masks; no state is kept between calls.
 */
#include "dialogs/ZirKxs2265Routines.h"

#include "bll/ZirBll.h"
#include "dialogs/ZirSpadGrid.h"

#include <QDebug>
#include <QThread>

namespace {

// Register addresses of the KXS2265 map.
enum : quint8 {
    RegMcr = 0x00,
    RegSysReset = 0x02,
    RegLaserCycles = 0x08,
    RegLaserCyclesAct = 0x0A,
    RegLaserCntsPerfrm = 0x0C,
    RegSpadCombMode = 0x12,
    RegI2cCfg = 0x14,
    RegI2cCfgChange = 0x16,
    RegSpiCtrl = 0x18,
    RegSpiTransGap = 0x1A,
    RegTdcEn = 0x1E,
    RegHistCalResult1 = 0x2E,
    RegHistCalResult1_3 = 0x34,
    RegSpadUnitMask0 = 0x3E,
    RegHistOutFmt = 0x52,
    RegZoneSel = 0x54,
    RegDacDataMax = 0x64,
    RegDacDataManual = 0x66,
    RegTempComp = 0x6A,
    RegAdcTempHth = 0x6E,
    RegAdcTempLth = 0x70,
    RegAnaCtrl = 0x72,
    RegVAdc = 0x76,
    RegIDac = 0x78,
    RegBoost = 0x7A,
    RegLaserDiodeDriver = 0x7C,
    RegCopSpPeakMin = 0x92,
    RegCopCsumMin = 0x94,
    RegCopCalNum = 0x98,
    RegSubFix = 0x9A,
    RegCopCalCtrl = 0x9C,
    RegHistoutTrigger = 0x9E,
    RegCopVaScale = 0xA0,
    RegCopSaCfg = 0xA2,
    RegTdcTrimMode = 0xAA,
    RegTdcTrimCtl = 0xAE,
    RegTdcTrimState = 0xB0,
    RegTdcCntOut = 0xB4,
    RegTdcTrimCfg0 = 0xBC,
    RegTdcMode = 0xD4,
    RegResultEnd = 0xD8,
    RegFrameEnd = 0xDA,
    RegEnd = 0xFF,
};

// Register counts are ticks of this clock: KXS2265_SetLaserFreqFps divides it by the laser
// frequency and then by the frame rate.
constexpr quint32 ClockHz = 100000000;
constexpr quint32 Plain = KXS2265_PlainMask;
// Upper bound on ready checks in KXS2265_TdcAutoTrim; with a 1 ms delay after each miss, it waits
// at least about 500 ms before giving up.
constexpr int AutoTrimPolls = 500;

QString hex(quint32 v, int digits)
{
    // Lower-case hex padded with zeros to digits places, e.g. hex(0x1A, 4) gives "001a"; a value
    // needing more digits is not cut.
    return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0'));
}

bool isEnd(const KXS2265_RegTableEntry &e)
{
    // The mask is not compared, so any row with reg 0xFF, width 0xFF and value 0xFFFFFFFF ends a
    // table.
    return e.reg == RegEnd && e.width == 0xFF && e.value == 0xFFFFFFFFu;
}

constexpr KXS2265_RegTableEntry End = {RegEnd, 0xFF, 0xFFFFFFFFu, 0xFFFFFFFFu};

int setBits(quint8 reg, quint32 bits)
{
    // A 16-bit read-modify-write that sets exactly the given bits and keeps the others, because
    // value and mask are the same.
    return KXS2265_WriteReg(reg, 2, bits, bits);
}

int clearBits(quint8 reg, quint32 bits)
{
    // Value 0 under the mask clears exactly those bits and keeps the rest.
    return KXS2265_WriteReg(reg, 2, 0, bits);
}

int writePlain(quint8 reg, quint32 value)
{
    // The plain mask skips the read: all 16 bits are replaced by value.
    return KXS2265_WriteReg(reg, 2, value, Plain);
}

quint32 littleEndian(const quint8 *b, int n)
{
    // b[0] is the lowest byte: {0x34, 0x12} gives 0x1234.
    quint32 v = 0;
    for (int i = 0; i < n; ++i)
        v |= quint32(b[i]) << (8 * i);
    return v;
}

// Reads the frame-end and then the result-end register, two bytes each, and discards the bytes.
// Returns -1 when the first read fails, else the second read's result.
int readEnds()
{
    quint8 b[2];
    if (i2c_master_Rev(RegFrameEnd, b, 2, 50) != 0)
        return -1;
    return i2c_master_Rev(RegResultEnd, b, 2, 50);
}

QString joined(const quint16 *v, int n)
{
    QString t;
    for (int i = 0; i < n; ++i)
        t += QString::number(v[i]) + QLatin1Char(' ');
    return t;
}

} // namespace

// Rows run top to bottom: TdcEn replaced by 0, then bits 0x0101 of SysReset set, then bit 0 of Mcr
// set, the last two keeping their registers' other bits.
const KXS2265_RegTableEntry KXS2265_InitTable[] = {
    {RegTdcEn, 2, 0x0000, Plain},
    {RegSysReset, 2, 0x0101, 0x0101},
    {RegMcr, 2, 0x0001, 0x0001},
    End,
};

int i2c_master_Send(quint8 reg, const quint8 *buf, quint32 len)
{
    // len + 2 is sent as the frame length, and refusing more than 0xFD bytes keeps it within 0xFF;
    // a non-empty payload needs a buffer.
    if (len > 0xFD || (len > 0 && !buf))
        return -1;
    // For reg 0x12 and the bytes 01 00 the command is "03000004 12 020100 0000": prefix, length
    // len + 2, register, byte count, payload in buffer order, trailer.
    QString text = QStringLiteral("0300") + hex(len + 2, 4) + QLatin1Char(' ') + hex(reg, 2)
        + QLatin1Char(' ') + hex(len, 2);
    for (quint32 i = 0; i < len; ++i)
        text += hex(buf[i], 2);
    text += QStringLiteral(" 0000");
    return ZirBll::instance()->syncWriteRegister(text);
}

int i2c_master_Rev(quint8 reg, quint8 *buf, quint8 len, quint16 timeout)
{
    Q_UNUSED(timeout)
    const QString text = QStringLiteral("04000002 ") + hex(reg, 2) + hex(len, 2) + QStringLiteral(" 0000");
    const QByteArray reply = ZirBll::instance()->syncSendReadRegisterReturnByteArray(text);
    qDebug() << Q_FUNC_INFO << "read register return:" << reply.toHex();
    // Status byte, byte count, the value bytes: only a complete answer of the asked width is a value.
    if (reply.size() < 2 || quint8(reply.at(0)) != 0 || quint8(reply.at(1)) != len || reply.size() < 2 + len) {
        qDebug() << Q_FUNC_INFO << "read register failed, reg:" << hex(reg, 2);
        return -1;
    }
    for (int i = 0; i < len; ++i)
        buf[i] = quint8(reply.at(2 + i));
    return 0;
}

int KXS2265_ReadReg(quint8 reg, quint32 *out)
{
    quint8 b[4];
    // Four bytes whatever the register's width; *out is left untouched when the read fails.
    if (i2c_master_Rev(reg, b, 4, 50) != 0)
        return -1;
    *out = littleEndian(b, 4);
    return 0;
}

int KXS2265_WriteReg(quint8 reg, quint8 width, quint32 value, quint32 mask)
{
    if (width != 1 && width != 2 && width != 4)
        return -1;
    quint32 v = value;
    // Any mask but the plain one needs the current value to keep the unmasked bits; if that read
    // fails nothing is written.
    if (mask != Plain) {
        quint32 old = 0;
        if (width == 4) {
            if (KXS2265_ReadReg(reg, &old) != 0)
                return -1;
        } else {
            quint8 b[2];
            if (i2c_master_Rev(reg, b, width, 50) != 0)
                return -1;
            old = littleEndian(b, width);
        }
        // Old 0x0023, value 0x0100, mask 0x0100 give 0x0123; bits of value outside the mask are
        // ignored.
        v = (value & mask) | (old & ~mask);
    }
    quint8 bytes[4];
    // Only the low width bytes of v go out, lowest first, so widths 1 and 2 drop the higher bits
    // of value.
    for (int i = 0; i < width; ++i)
        bytes[i] = quint8(v >> (8 * i));
    return i2c_master_Send(reg, bytes, width);
}

int KXS2265_WriteRegTable(const KXS2265_RegTableEntry *table)
{
    // Rows are written in order and the loop stops at the first failing row, leaving earlier rows
    // written; the table must end with an End row.
    for (const KXS2265_RegTableEntry *e = table; !isEnd(*e); ++e) {
        if (KXS2265_WriteReg(e->reg, e->width, e->value, e->mask) != 0)
            return -1;
    }
    return 0;
}

int KXS2265_Init()
{
    return KXS2265_WriteRegTable(KXS2265_InitTable);
}

void KXS2265_Delay(quint32 ms)
{
    QThread::msleep(ms);
}

int KXS2265_TdcManual_Trim(quint8 unused)
{
    Q_UNUSED(unused)
    if (KXS2265_WriteReg(RegTdcTrimMode, 2, 0x42, 0x42) != 0)
        return -1;
    KXS2265_WriteReg(RegTdcMode, 2, 2, 3);
    int result = 0;
    for (int k = 0; k < 4; ++k) {
        // Pass k puts k into bits 4 and 5 of TdcTrimMode and sweeps 16 settings of trim register
        // TdcTrimCfg0 + 2k, i.e. 0xBC, 0xBE, 0xC0, 0xC2.
        if (KXS2265_WriteReg(RegTdcTrimMode, 2, quint32(k) << 4, 0x30) != 0)
            return -1;
        quint16 s[16];
        quint16 f[16];
        for (quint32 i = 0; i < 16; ++i) {
            // Both nibbles carry i: i = 3 writes 0x33.
            if (writePlain(quint8(RegTdcTrimCfg0 + 2 * k), i | (i << 4)) != 0)
                return -1;
            // Bit 1 of TdcTrimCtl is set and 1 ms waited before each read of TdcCntOut.
            if (setBits(RegTdcTrimCtl, 0x2) != 0)
                return -1;
            KXS2265_Delay(1);
            quint32 out = 0;
            result = KXS2265_ReadReg(RegTdcCntOut, &out);
            if (result != 0)
                return -1;
            s[i] = quint16(out);
            f[i] = quint16(out >> 16);
        }
        // Logged once per pass: the 16 low-half counts, then the 16 high-half counts.
        qInfo().noquote() << "tdc_cur_s_buff: " + joined(s, 16) + ", tdc_cur_f_buff: " + joined(f, 16);
    }
    return result;
}

int KXS2265_ManualConSpadVol(quint16 vol, quint16 max)
{
    // Both DAC values keep only their low 10 bits: vol 1100 (0x44C) is written as 0x04C, 76.
    // IDac's low two bits become 3 and Boost bit 0 is set first.
    const KXS2265_RegTableEntry table[] = {
        {RegIDac, 2, 3, 3},
        {RegBoost, 2, 1, 1},
        {RegDacDataMax, 2, max & 0x3FFu, Plain},
        {RegDacDataManual, 2, vol & 0x3FFu, Plain},
        End,
    };
    return KXS2265_WriteRegTable(table);
}

int KXS2265_AutoConSpadVol(float slope, quint16 offset, quint16 max, quint16 t1)
{
    if (slope > 2.0f)
        return -1;
    // The slope is scaled by 512 and its low 10 bits kept: 1.5 gives 768 (0x300).
    const quint32 slopeBits = quint32(qint64(slope * 512.0f)) & 0x3FFu;
    // offset fills bits 0 to 9, the slope bits 10 to 19, t1 bits 20 to 29: offset 100, slope 1.5
    // and t1 50 give 0x032C0064, written whole as 4 bytes.
    const quint32 comp = (offset & 0x3FFu) | (slopeBits << 10) | ((t1 & 0x3FFu) << 20);
    const KXS2265_RegTableEntry table[] = {
        {RegDacDataMax, 2, max, Plain},
        {RegIDac, 2, 1, 3},
        {RegVAdc, 2, 0x0101, Plain},
        {RegTempComp, 4, comp, Plain},
        {RegBoost, 2, 1, 1},
        End,
    };
    return KXS2265_WriteRegTable(table);
}

int KXS2265_SetI2cAddr(quint8 addr)
{
    // The address goes into the low 7 bits of I2cCfg first, other bits kept; only then is bit 0 of
    // I2cCfgChange set.
    const KXS2265_RegTableEntry table[] = {
        {RegI2cCfg, 2, addr & 0x7Fu, 0x7F},
        {RegI2cCfgChange, 2, 1, 1},
        End,
    };
    return KXS2265_WriteRegTable(table);
}

int KXS2265_SpiConfig(quint8 baudDivider, quint8 mode, quint8 lsbFirst, quint8 csPolarity, quint8 enable)
{
    // Mode bit 1 lands in bit 8 and mode bit 0 in bit 9; divider 4, mode 3, enable 1 give 0x1304,
    // replacing the whole register.
    const quint32 v = quint32(baudDivider) | (((mode >> 1) & 1u) << 8) | ((mode & 1u) << 9)
        | ((lsbFirst & 1u) << 10) | ((csPolarity & 1u) << 11) | ((enable & 1u) << 12);
    return writePlain(RegSpiCtrl, v);
}

int KXS2265_SetSpiTransGap(quint8 gap)
{
    return writePlain(RegSpiTransGap, gap);
}

int KXS2265_AdcInit()
{
    const KXS2265_RegTableEntry table[] = {
        {RegSysReset, 2, 0x0100, 0x0100},
        {RegVAdc, 2, 0x0101, 0x010F},
        End,
    };
    return KXS2265_WriteRegTable(table);
}

int KXS2265_SetTempThreshold(quint16 high, quint16 low)
{
    const KXS2265_RegTableEntry table[] = {
        {RegAdcTempHth, 2, high, Plain},
        {RegAdcTempLth, 2, low, Plain},
        End,
    };
    return KXS2265_WriteRegTable(table);
}

int KXS2265_SetFaultShutdown(quint8 ov, quint8 ot)
{
    // ov goes to bit 14 and ot to bit 15 of Boost; only those two bits change.
    return KXS2265_WriteReg(RegBoost, 2, ((ov & 1u) << 14) | ((ot & 1u) << 15), 0xC000);
}

int KXS2265_ReadByte(quint8 reg, quint8 *out)
{
    return i2c_master_Rev(reg, out, 1, 50);
}

int KXS2265_WriteZero(quint8 reg)
{
    const quint8 bytes[2] = {0x00, 0x00};
    return i2c_master_Send(reg, bytes, 2);
}

int KXS2265_WriteBit8(quint8 reg)
{
    // In the low-byte-first order KXS2265_WriteReg uses, these bytes are the 16-bit value 0x0100.
    const quint8 bytes[2] = {0x00, 0x01};
    return i2c_master_Send(reg, bytes, 2);
}

int KXS2265_SetSpadUnits(const quint8 *set)
{
    // The unit numbering of the SPAD-unit grid: unit n is bit n % 16 of mask n / 16.
    const ZirSpadGrid::LabelFunction unitOf = ZirSpadGrid::mortonLabels(8);
    quint16 masks[8] = {};
    for (int r = 0; r < 8; ++r) {
        const quint16 row = quint16(set[1 + 2 * r] | (set[2 + 2 * r] << 8));
        for (int c = 0; c < 16; ++c) {
            if (row & (1u << c)) {
                const int n = unitOf(r, c);
                // A unit labelled 37 lands in masks[2], bit 5.
                masks[n / 16] |= quint16(1u << (n % 16));
            }
        }
    }
    KXS2265_RegTableEntry table[10];
    for (int k = 0; k < 8; ++k)
        table[k] = KXS2265_RegTableEntry{quint8(RegSpadUnitMask0 + 2 * k), 2, masks[k], Plain};
    table[8] = KXS2265_RegTableEntry{RegSpadCombMode, 2, set[0], Plain};
    table[9] = End;
    return KXS2265_WriteRegTable(table);
}

int KXS2265_SetZoneSel(quint8 sel)
{
    // Only bit 0 of sel is kept: 2 writes 0.
    return writePlain(RegZoneSel, sel & 1u);
}

int KXS2265_SetTdcEn(quint8 en)
{
    return writePlain(RegTdcEn, en & 0xFu);
}

int KXS2265_TdcAutoTrim()
{
    // TdcMode becomes 2, bit 6 of TdcTrimMode is cleared and bit 2 of TdcTrimCtl set, in that
    // order, before bit 0 of TdcTrimState is polled.
    const KXS2265_RegTableEntry table[] = {
        {RegTdcMode, 2, 2, Plain},
        {RegTdcTrimMode, 2, 0, 0x40},
        {RegTdcTrimCtl, 2, 4, 4},
        End,
    };
    if (KXS2265_WriteRegTable(table) != 0)
        return -1;
    for (int poll = 0; poll < AutoTrimPolls; ++poll) {
        quint8 state = 0;
        // A failed read counts as not ready.
        if (KXS2265_ReadByte(RegTdcTrimState, &state) == 0 && (state & 0x1)) {
            // Ready, on whichever poll it was first seen.
            return writePlain(RegTdcMode, 0) == 0 ? 0 : -1;
        }
        KXS2265_Delay(1);
    }
    // On timeout TdcMode is put back to 0 as after success, and -1 is returned whatever that write
    // gave.
    writePlain(RegTdcMode, 0);
    return -1;
}

int KXS2265_SetLaserFreqFps(quint32 fps, quint32 freq)
{
    if (freq == 0 || freq > ClockHz || fps == 0)
        return -1;
    // Defaults fps 30, freq 5000000 give cycles 20 and count 100000000 / 30 / 20 = 166666, both in
    // range; freq 1525 gives 65573 cycles and is refused, 1526 gives 65530.
    const quint32 cycles = ClockHz / freq;
    const quint32 count = cycles > 0 ? ClockHz / fps / cycles : 0;
    // Counts that do not fit their registers would be cut to other values: refused.
    if (cycles < 1 || cycles > 0xFFFF || count < 1 || count > 0x3FFFF)
        return -1;
    const KXS2265_RegTableEntry table[] = {
        {RegLaserCycles, 2, cycles, Plain},
        {RegLaserCntsPerfrm, 4, count, Plain},
        End,
    };
    return KXS2265_WriteRegTable(table);
}

int KXS2265_LaserDriverConfig(quint8 a, quint8 b)
{
    // AnaCtrl bit 3 is set by a 4-byte read-modify-write; the driver's low nibble becomes 1 | a <<
    // 1 | b << 2, e.g. a 1, b 2 give 0xB.
    const KXS2265_RegTableEntry table[] = {
        {RegAnaCtrl, 4, 8, 8},
        {RegLaserDiodeDriver, 2, 1u | ((a & 1u) << 1) | ((b & 3u) << 2), 0xF},
        End,
    };
    return KXS2265_WriteRegTable(table);
}

int KXS2265_StartSingleShot()
{
    // Bit 8 of Mcr is set and both end registers read before bit 1 is set; any failing step ends
    // the sequence with -1.
    if (setBits(RegMcr, 0x100) != 0)
        return -1;
    if (readEnds() != 0)
        return -1;
    return setBits(RegMcr, 0x2);
}

int KXS2265_StopSingleShot()
{
    setBits(RegMcr, 0x100);
    if (readEnds() != 0)
        return -1;
    return clearBits(RegMcr, 0x2);
}

int KXS2265_HaltPulse()
{
    // Bit 8 of Mcr is set and then cleared, by two read-modify-writes.
    if (setBits(RegMcr, 0x100) != 0)
        return -1;
    return clearBits(RegMcr, 0x100);
}

int KXS2265_Start()
{
    return setBits(RegMcr, 0x1);
}

int KXS2265_EnableFrameOutput(quint8 sel)
{
    // sel 0 sets bit 1 and sel 1 sets bit 0 of HistOutFmt, neither clearing the other; any other
    // sel writes nothing and returns 0.
    if (sel == 0)
        return setBits(RegHistOutFmt, 0x2);
    if (sel == 1)
        return setBits(RegHistOutFmt, 0x1);
    return 0;
}

int KXS2265_SetCopCalCtrlBit13(quint8 en)
{
    return KXS2265_WriteReg(RegCopCalCtrl, 2, (en & 1u) << 13, 0x2000);
}

int KXS2265_SetCopCalCtrlBit11(quint8 en)
{
    return KXS2265_WriteReg(RegCopCalCtrl, 2, (en & 1u) << 11, 0x0800);
}

int KXS2265_ReadHistoutTrigger(quint16 *out)
{
    quint8 b[2];
    if (i2c_master_Rev(RegHistoutTrigger, b, 2, 50) != 0)
        return -1;
    *out = quint16(littleEndian(b, 2));
    return 0;
}

int KXS2265_ReadHistCalResult1(quint8 *buf)
{
    // buf must hold 14 bytes and is left untouched when the reply is not complete.
    return i2c_master_Rev(RegHistCalResult1, buf, 14, 50);
}

int KXS2265_ReadHistCalResult1_3(quint16 *out)
{
    quint8 b[2];
    if (i2c_master_Rev(RegHistCalResult1_3, b, 2, 50) != 0)
        return -1;
    *out = quint16(littleEndian(b, 2));
    return 0;
}

int KXS2265_SetTdcSubFix(quint8 v)
{
    // v fills bits 8 to 15; the low byte of SubFix is kept.
    return KXS2265_WriteReg(RegSubFix, 2, quint32(v) << 8, 0xFF00);
}

int KXS2265_SetCopVaScale(quint8 v)
{
    return writePlain(RegCopVaScale, v);
}

int KXS2265_SetCopCalNum(quint8 v)
{
    // Only 7 bits: 200 (0xC8) is written as 0x48.
    return writePlain(RegCopCalNum, v & 0x7Fu);
}

int KXS2265_SetLaserCyclesAct(quint8 v)
{
    return writePlain(RegLaserCyclesAct, v);
}

int KXS2265_SetCopSpPeakMin(quint16 v)
{
    // Low 12 bits only: 5000 (0x1388) is written as 0x388, 904.
    return writePlain(RegCopSpPeakMin, v & 0xFFFu);
}

int KXS2265_SetCopCsumMin(quint16 v)
{
    return writePlain(RegCopCsumMin, v);
}

int KXS2265_SetCopSaCfg(quint8 a, quint8 b, quint8 c)
{
    // c fills bits 0 to 7, a bits 16 to 23, b bits 24 to 31, bits 8 to 15 keep the chip's value: a
    // 1, b 2, c 3 give 0x02010003 in the merged bits.
    return KXS2265_WriteReg(RegCopSaCfg, 4, quint32(c) | (quint32(a) << 16) | (quint32(b) << 24), 0xFFFF00FF);
}
