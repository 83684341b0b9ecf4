#pragma once

// Payload records of the data frames of the address-3 modules (KXS1304M, KXS1307M, KXS1312M) and of the
// LQR8843 module. Each record is filled once from one frame's payload and then travels by value.

#include "device/ZirReceivedAt.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVector>

// One line-stream sample: seven little-endian words in reverse field order.
class ZirLineData : public ZirReceivedAt
{
public:
    bool initData(const QByteArray &payload);
    quint16 getValue(int index) const; // 0 sunParam .. 6 sunPeakPos; any other index: mainPeakPos
    QVector<double> getData() const;
    QString toString() const;

private:
    void appendFields(QVector<double> &values) const;

    // Values of earlier parses; those of the last parse follow them and are built from the fields on demand,
    // so a parse allocates nothing (one record per received line frame).
    QVector<double> m_values;
    quint16 m_sunParam = 0;
    quint16 m_mainPeakIntensity = 0;
    quint16 m_mainPeakReflect = 0;
    quint16 m_mainPeakPos = 0;
    quint16 m_sunPeakIntensity = 0;
    quint16 m_sunPeakReflect = 0;
    quint16 m_sunPeakPos = 0;
    bool m_parsed = false;
};

// Four interleaved histograms of 256 bins, stored one after the other.
class ZirHistogramData
{
public:
    bool initData(const QByteArray &payload);
    QVector<double> getData() const;
    QString toString() const;

private:
    QVector<double> m_values;
};

// A 16 x 8 heat map; 0xFFFF (no result) is stored as 0.
class ZirHeatChartData
{
public:
    bool initData(const QByteArray &payload);
    QVector<double> getData() const;
    int getWidth() const;
    int getHeight() const;
    QString toString() const;
    void fillRandom();

private:
    QVector<double> m_data;
    int m_width = 16;
    int m_height = 8;
};

// LQR8843 histogram: one unsigned byte per bin.
class ZirLqr8843HistData
{
public:
    bool initData(const QByteArray &payload);
    QVector<double> getData() const;
    QString toString() const;

private:
    QVector<double> m_values;
};

// LQR8843 line sample: four big-endian words and two bytes; value0 is the distance.
class ZirLqr8843LineData : public ZirReceivedAt
{
public:
    bool init8843LineData(QByteArray payload);
    quint16 getLineValue() const;
    QVector<double> getData() const;
    QString toString() const;

private:
    QVector<double> m_values;
    quint16 m_value0 = 0;
    quint16 m_value1 = 0;
    quint16 m_value2 = 0;
    quint16 m_value3 = 0;
    quint8 m_value4 = 0;
    quint8 m_value5 = 0;
};

// "prefix" followed by each value (6 significant digits) and ":".
QString zirValuesText(const QString &prefix, const QVector<double> &values);
// The same for at most the first `shown` values, then " ... (N values)" when there are more: what a
// diagnostic line shows of a data vector, whose length comes from the device.
QString zirValuesPreview(const QString &prefix, const QVector<double> &values, int shown = 16);

Q_DECLARE_METATYPE(ZirLineData)
Q_DECLARE_METATYPE(ZirHistogramData)
Q_DECLARE_METATYPE(ZirHeatChartData)
Q_DECLARE_METATYPE(ZirLqr8843HistData)
Q_DECLARE_METATYPE(ZirLqr8843LineData)
