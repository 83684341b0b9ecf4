#pragma once

// Payload records of the KXM4417-family modules (device addresses 4, 6 and 7) and the process-wide stream
// configurations they are parsed with. The GUI thread sets the configurations while frames may be decoded
// on the communication thread: every setter publishes a complete new configuration under a lock, and
// every parse works on one snapshot taken when it starts.

#include "device/ZirDeviceRecords.h"
#include "device/ZirReceivedAt.h"

#include <QByteArray>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVector>

#pragma pack(push, 1)

// Heat-stream configuration: SPAD mode (low byte of the first two), result-type mask, main result type.
struct Kxm4417HeatDataCfg
{
    quint8 m_spadMode = 9;
    quint8 m_reserved = 0;
    quint16 m_mask = 0x8800;
    quint16 m_mainValue = 0x0800;
};

// One zone of a histogram-with-heat frame; word 7 carries grid row (bits 12-15) and column (bits 4-7).
struct Kxm4417HeatRecord
{
    quint16 words[8] = {};
};

// Line-stream configuration of the KXM4417-family modules.
struct Kxs1332LineDataCfg
{
    quint8 spadMode = 0;
    quint8 reserved = 0;
    quint16 mask = 2048;
    quint8 zone = 0;
    quint8 count = 1;
};

#pragma pack(pop)

static_assert(sizeof(Kxm4417HeatDataCfg) == 6, "Kxm4417HeatDataCfg is 6 bytes");
static_assert(sizeof(Kxm4417HeatRecord) == 16, "Kxm4417HeatRecord is 16 bytes");
static_assert(sizeof(Kxs1332LineDataCfg) == 6, "Kxs1332LineDataCfg is 6 bytes");

// Heat-map frame of the KXM4417 family: one record of the selected result types per zone, placed in a
// grid by the zone's position word. A record keeps the configuration it was parsed with.
class Zir4417HeatData
{
public:
    // Everything a heat frame is parsed and converted with, derived from one configuration.
    struct State
    {
        Kxm4417HeatDataCfg cfg;
        int width = 8;
        int height = 8;
        int gridCols = 16;
        int gridRows = 4;
        QStringList heatTypeNames; // main type's label, then every selected type's label, lowest bit first
        int mainIndex = 0;
        Kxm4417BoardInfo boardInfo;
        bool needCalibration = false;
        int wtIntIndex = 0;
        int wtFraIndex = 1;

        // The state of a configuration and a board block, without touching the process-wide one; false
        // for a configuration that setCfg refuses.
        static bool make(Kxm4417HeatDataCfg cfg, const Kxm4417BoardInfo &board, State *state);
    };

    // Sets the configuration. One with no result type selected, or whose main type is not among the
    // selected ones, is refused (false) and the previous configuration stays. An unknown SPAD mode keeps
    // the previous sizes, as the device can not send frames for it.
    static bool setCfg(Kxm4417HeatDataCfg cfg);
    static Kxm4417HeatDataCfg getCfg();
    static void setBoardInfo(const Kxm4417BoardInfo &info);
    static QStringList getHeatTypeNames();
    static int getWidth();
    static int getHeight();
    static bool isNeedCalibration();
    static QSharedPointer<const State> snapshot();

    // Parses one heat frame into the grid with the given configuration (the process-wide one when none is
    // given); false leaves the record unchanged.
    bool init4417HeatData(QByteArray payload);
    bool init4417HeatData(const QByteArray &payload, const QSharedPointer<const State> &state);
    bool checkHeatDataSize() const;
    // Element 0: the main value of every cell; element 1 + i: the values of cell i (calibrated when the
    // board block matches; a cell whose k or b is not a finite number is left uncalibrated). A pure read:
    // every call gives the same matrix.
    QVector<QVector<double>> get4417HeatData() const;
    QString toString() const;

private:
    static bool changeSpadMode(State &state);
    static void setMask(State &state);
    static int buildHeatTypeNames(State &state);
    static int insertMainTypeName(State &state);

    // The values of every grid cell, cell after cell, m_valuesPerCell each (0 for a cell no record filled).
    QVector<double> m_values;
    int m_cells = 0;
    int m_valuesPerCell = 0;
    QSharedPointer<const State> m_state;
};

// Plain histogram frame of the KXM4417 family (little-endian 16-bit bins).
class Zir4417HistData
{
public:
    bool initData(QByteArray payload);
    QVector<double> getData() const;
    QString toString() const;

private:
    QVector<double> m_data;
};

// Histogram-with-heat frame: 383 bins, optionally followed by 16 zone records.
class Zir4417HistHeatData
{
public:
    // False for a payload shorter than the 383 bins, or one with a cut-off zone block.
    bool initData(QByteArray payload);
    QVector<double> getHistData() const;
    QVector<Kxm4417HeatRecord> getHeatData() const;
    int getRowCount() const;
    int getColCount() const;
    int getRow() const;
    int getCol() const;
    bool isFrameStart() const;
    QString toString() const;

private:
    QVector<double> m_histData;
    QVector<Kxm4417HeatRecord> m_heatData;
    int m_rows = 8;
    int m_cols = 8;
    int m_row = -1;
    int m_col = -1;
    bool m_hasHeat = false;
};

// Accumulator of the KXM4417-587 histogram stream: a numbered sequence of frames (order 0 starts one)
// holds the zones' histograms back to back. Holds at most one sequence.
class Zir587HistData
{
public:
    enum FrameResult { Refused, Accumulated, Completed };

    // Adds one histogram frame. When it closes a sequence, zoneData gets the configured zone's bins and
    // sumData the folded sum histogram.
    static FrameResult init587Data(const QByteArray &payload, QVector<double> *zoneData,
                                   QVector<double> *sumData);
    // Drops the accumulation; the next order-0 frame starts a sequence.
    static void resetFirstFlag();
    static QVector<double> getSumData();
    static int getBinCount();
    static void setSpadMode(int mode);
    static int getSpadMode();
    static void setZone(int zone);
    static int getZone();
    // A sum count below 1 or above kMaxSumCount is refused (false).
    static bool setSumCount(int count);
    static int getSumCount();
    // Largest sum count: the bins of the longest zone histogram (a larger one folds nothing).
    static constexpr int kMaxSumCount = 6143;
};

// Line frame of the KXM4417 family: `count` pairs (value, fraction word).
class ZirKxs1332LineData : public ZirReceivedAt
{
public:
    static void setLineDataCfg(Kxs1332LineDataCfg cfg);
    static Kxs1332LineDataCfg getLineDataCfg();

    // False for a payload shorter than the configured pairs (the process-wide configuration when none is
    // given).
    bool initLineData(QByteArray payload);
    bool initLineData(const QByteArray &payload, const Kxs1332LineDataCfg &cfg);
    QVector<double> getData() const;
    double getZoneValue() const; // 0.0 when the frame has no value at the configured zone

private:
    QVector<double> m_data;
    int m_zone = 0;
};

// The KXM4417-family configuration that the frames of one stream are decoded with: a snapshot of the
// process-wide settings, taken when the stream starts, so the GUI thread can change those meanwhile.
struct Zir4417StreamConfig
{
    QSharedPointer<const Zir4417HeatData::State> heat;
    Kxs1332LineDataCfg line;

    static Zir4417StreamConfig current();
};

Q_DECLARE_METATYPE(Zir4417HeatData)
Q_DECLARE_METATYPE(Zir4417HistData)
Q_DECLARE_METATYPE(Zir4417HistHeatData)
Q_DECLARE_METATYPE(Zir587HistData)
Q_DECLARE_METATYPE(ZirKxs1332LineData)
