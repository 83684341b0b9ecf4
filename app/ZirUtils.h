#pragma once

#include "app/ZirZipReader.h"

#include <QByteArray>
#include <QFileInfoList>
#include <QPoint>
#include <QString>
#include <QVector>

// Hexadecimal text
int hexCharValue(unsigned ch);
QString hexToDecimalString(const QString &hex);
QString spaceHexPairs(QString text);
// Strict reading of a hexadecimal number typed by a user or kept in a setting: blanks around it and a "0x"
// prefix allowed; false for no digits, any other character, or a value above 0xFFFFFFFF.
bool parseHexNumber(const QString &text, quint32 *value);

// CRC-16/MODBUS, bit by bit (initial value 0xFFFF for frames); the receive path's table-driven form of the
// same sum is crc16ModbusTable in device/ZirCrc.h.
quint16 crc16Modbus(const QByteArray &data, quint16 initial);

// Sample statistics
void trimSamples(const QVector<double> &in, QVector<double> &out, int dropValue, float ratio);
double standardDeviation(QVector<double> values);
bool linearFit(QVector<double> &out, const QVector<QPoint> &points);
int valueSpan(const QVector<int> &values);
int roundToDecade(int value, bool up);

// Pitch and yaw (degrees) and distance from four zone distances; fields of view in degrees.
bool calcPitchYawDistance(float fovYaw, float fovPitch, float z0, float z1, float z2, float z3, float *pitch,
                          float *yaw, float *distance);

// Waits: delayMs keeps dispatching the calling thread's events, sleepMs does not.
void delayMs(int ms);
void sleepMs(int ms);

// Makes a folder with every missing parent. False with the system's reason ("Not a directory",
// "Read-only file system") when it cannot be made or a file stands where it should be.
bool zirMakePath(const QString &path, QString *reason);

// Zip archives. unzipToDir extracts into dir (created when missing) and refuses, before it writes
// anything, an archive with an entry that leaves dir or is a link, or whose declared sizes pass the
// limits; a damaged entry found while extracting removes the files written so far. false on failure.
void zipFiles(const QString &zipPath, const QFileInfoList &files);
bool unzipToDir(const QString &zipPath, const QString &dir, const ZirZipLimits &limits = ZirZipLimits());
