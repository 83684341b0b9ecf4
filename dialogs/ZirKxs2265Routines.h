#pragma once

// Direct register access to a KXS2265 chip, in the manner of chip firmware over an I2C master:
// raw one-byte register addresses, values little-endian on the wire. Every access is a synchronous
// register request of the business layer. Results: 0 success, -1 failure (no reply, a refused
// request, a reply of the wrong width, or a failed read before a masked write).

#include <QtGlobal>

// One row of a register table; a table ends with the row {0xFF, 0xFF, 0xFFFFFFFF, any mask}.
struct KXS2265_RegTableEntry
{
    quint8 reg;
    quint8 width;   // bytes to write: 1, 2 or 4
    quint32 value;
    quint32 mask;   // bits of value to apply; 0xFFFFFFFF writes value without reading first
};

constexpr quint32 KXS2265_PlainMask = 0xFFFFFFFFu;

// The start-up table run by KXS2265_Init.
extern const KXS2265_RegTableEntry KXS2265_InitTable[];

// ---- transport and access ----
int i2c_master_Send(quint8 reg, const quint8 *buf, quint32 len);
// Reads len bytes; buf is written only when the reply is complete (status 0, exactly len bytes).
int i2c_master_Rev(quint8 reg, quint8 *buf, quint8 len, quint16 timeout);
int KXS2265_ReadReg(quint8 reg, quint32 *out);
int KXS2265_WriteReg(quint8 reg, quint8 width, quint32 value, quint32 mask);
int KXS2265_WriteRegTable(const KXS2265_RegTableEntry *table);
int KXS2265_Init();
// Blocks the calling thread for ms milliseconds without running its event loop.
void KXS2265_Delay(quint32 ms);

// ---- chip routines ----
int KXS2265_TdcManual_Trim(quint8 unused);
int KXS2265_ManualConSpadVol(quint16 vol, quint16 max);
int KXS2265_AutoConSpadVol(float slope, quint16 offset, quint16 max, quint16 t1);
int KXS2265_SetI2cAddr(quint8 addr);
int KXS2265_SpiConfig(quint8 baudDivider, quint8 mode, quint8 lsbFirst, quint8 csPolarity, quint8 enable);
int KXS2265_SetSpiTransGap(quint8 gap);
int KXS2265_AdcInit();
int KXS2265_SetTempThreshold(quint16 high, quint16 low);
int KXS2265_SetFaultShutdown(quint8 ov, quint8 ot);
int KXS2265_ReadByte(quint8 reg, quint8 *out);
int KXS2265_WriteZero(quint8 reg);
int KXS2265_WriteBit8(quint8 reg);
// set: the SPAD selection block, one mode byte and eight little-endian 16-bit row masks (row 0 on top);
// bit c of row r is the unit the SPAD-unit grid shows in row r, column c.
int KXS2265_SetSpadUnits(const quint8 *set);
int KXS2265_SetZoneSel(quint8 sel);
int KXS2265_SetTdcEn(quint8 en);
int KXS2265_TdcAutoTrim();
// Refuses (-1, nothing written) a frequency or frame rate whose counts do not fit their registers.
int KXS2265_SetLaserFreqFps(quint32 fps, quint32 freq);
int KXS2265_LaserDriverConfig(quint8 a, quint8 b);
int KXS2265_StartSingleShot();
int KXS2265_StopSingleShot();
int KXS2265_HaltPulse();
int KXS2265_Start();
int KXS2265_EnableFrameOutput(quint8 sel);
int KXS2265_SetCopCalCtrlBit13(quint8 en);
int KXS2265_SetCopCalCtrlBit11(quint8 en);
int KXS2265_ReadHistoutTrigger(quint16 *out);
int KXS2265_ReadHistCalResult1(quint8 *buf);
int KXS2265_ReadHistCalResult1_3(quint16 *out);
int KXS2265_SetTdcSubFix(quint8 v);
int KXS2265_SetCopVaScale(quint8 v);
int KXS2265_SetCopCalNum(quint8 v);
int KXS2265_SetLaserCyclesAct(quint8 v);
int KXS2265_SetCopSpPeakMin(quint16 v);
int KXS2265_SetCopCsumMin(quint16 v);
int KXS2265_SetCopSaCfg(quint8 a, quint8 b, quint8 c);
