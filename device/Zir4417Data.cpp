/*
 * Parses device payloads into values for the charts: 4417 heat-map frames, 4417 histograms with or
 * without a block of heat records, 587 histogram sequences spread over several frames, and 1332
 * line frames. The heat configuration lives in one immutable State behind a mutex. setCfg and
 * setBoardInfo replace that State with an edited copy, and a heat frame keeps the snapshot it was
 * parsed with, so later changes leave it as it was. The 587 accumulator and the 1332 line
 * configuration are function-local statics, each behind its own mutex. A 587 sequence yields data
 * only after a frame of order 0 has started it and the next frame of order 0 closes it.
 */
#include "device/Zir4417Data.h"

#include "device/ZirByteOrder.h"
#include "device/ZirDeviceLog.h"
#include "device/ZirPayloadData.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

#include <cmath>
#include <cstring>

namespace {

// Indexed by mask bit: the label of bit i is entry i, so name lists follow ascending bit order.
const char *const kHeatTypeLabels[16] = {
    "sunB:",   "mpInt:",  "mpVa:",  "mpWtInt:",  "spInt:",  "spVa:",  "spWtInt:", "spWtFra:",
    "RsunB:",  "RmpInt:", "RmpVa:", "RmpWtInt:", "RSpInt:", "RSpVa:", "RSpWt:",   "RSpWtFra:",
};

// Bit 11 of the mask, whose label is "RmpWtInt:"; together with a matching spad mode it turns
// calibration on.
constexpr quint16 kWtIntBit = 0x0800;
constexpr int kHistHeatBins = 383;
constexpr int kHistHeatBinBytes = kHistHeatBins * 2;
constexpr int kHistHeatRecords = 16;
// A combined histogram and heat payload: 383 little-endian bins (766 bytes) followed by 16 heat
// records.
constexpr int kHistHeatBytes = kHistHeatBinBytes + kHistHeatRecords * int(sizeof(Kxm4417HeatRecord));

// ---- heat-stream configuration -----------------------------------------------------------------------

QMutex &heatMutex()
{
    static QMutex mutex;
    return mutex;
}

QSharedPointer<const Zir4417HeatData::State> &heatState()
{
    // Starts as a default State, so snapshot never returns null. The State is only ever replaced
    // as a whole, never changed in place, so pointers handed out earlier keep their contents.
    static QSharedPointer<const Zir4417HeatData::State> state(new Zir4417HeatData::State);
    return state;
}

// ---- 587 histogram accumulator -----------------------------------------------------------------------

// Largest sequence a module sends: 64 zones of the longest zone histogram.
constexpr int kMaxSequenceBins = 64 * 6143;

struct Hist587State
{
    // frameOrder and lastFrameSize record the last frame seen. accData collects the running
    // sequence, firstFlag tells whether its start (a frame of order 0) was seen, and sumData keeps
    // the last fold. The defaults are mode 5 (383 bins a zone), zone 1, and sums over 16.
    int frameOrder = -1;
    int lastFrameSize = 0;
    QVector<double> accData;
    QVector<double> sumData;
    bool firstFlag = false;
    quint8 spadMode = 5;
    quint8 zone = 1;
    int sumCount = 16;
};

QMutex &histMutex()
{
    static QMutex mutex;
    return mutex;
}

Hist587State &hist()
{
    static Hist587State state;
    return state;
}

// The number of bins in one zone for a spad mode; 0 for a mode without a layout, which makes
// init587Data yield an empty zone.
int binCountOf(quint8 mode)
{
    switch (mode) {
    case 0: case 2: case 8: return 6143;
    case 1: case 4: case 6: case 9: case 12: return 1535;
    case 3: case 5: case 7: case 10: case 11: case 13: return 383;
    default: return 0; // no zone layout is defined for other modes
    }
}

QVector<double> foldSum(const QVector<double> &data, int sumCount)
{
    // Element i sums every value whose index is i modulo sumCount, over whole groups only: 383
    // bins with sumCount 16 make 23 groups, and the last 15 bins are left out. Empty data gives
    // sumCount zeros. setSumCount and the default keep sumCount at 1 or more.
    QVector<double> sum(sumCount, 0.0);
    const int groups = data.size() / sumCount;
    for (int g = 0; g < groups; ++g) {
        for (int i = 0; i < sumCount; ++i)
            sum[i] += data[g * sumCount + i];
    }
    return sum;
}

// ---- line-stream configuration -----------------------------------------------------------------------

QMutex &lineMutex()
{
    static QMutex mutex;
    return mutex;
}

Kxs1332LineDataCfg &lineCfg()
{
    static Kxs1332LineDataCfg cfg;
    return cfg;
}

} // namespace

// ======================================================================================================
// Zir4417HeatData

bool Zir4417HeatData::State::make(Kxm4417HeatDataCfg cfg, const Kxm4417BoardInfo &board, State *state)
{
    // A mask with no bit in common with the main value would leave no main type to prepend, so
    // such a cfg is refused before state is touched.
    if (cfg.m_mask == 0 || (cfg.m_mask & cfg.m_mainValue) == 0) {
        qCDebug(zirDevice) << Q_FUNC_INFO << "refused heat cfg, mask:" << cfg.m_mask << "main value:"
                           << cfg.m_mainValue;
        return false;
    }
    state->cfg = cfg;
    state->boardInfo = board;
    // The order matters: setMask builds the names and takes the indices into a cell's values, and
    // only after that is the main name prepended, which would otherwise shift those indices by
    // one.
    changeSpadMode(*state);
    setMask(*state);
    insertMainTypeName(*state);
    return true;
}

bool Zir4417HeatData::setCfg(Kxm4417HeatDataCfg cfg)
{
    QMutexLocker lock(&heatMutex());
    // Edits a copy of the current state and publishes the copy; readers holding the old snapshot
    // keep it. The board info is taken over from the current state.
    State next = *heatState();
    // On refusal nothing is published.
    if (!State::make(cfg, next.boardInfo, &next))
        return false;
    heatState() = QSharedPointer<const State>(new State(next));
    return true;
}

Kxm4417HeatDataCfg Zir4417HeatData::getCfg()
{
    return snapshot()->cfg;
}

void Zir4417HeatData::setBoardInfo(const Kxm4417BoardInfo &info)
{
    QMutexLocker lock(&heatMutex());
    State next = *heatState();
    // needCalibration and wtIntIndex are not recomputed here; they stay as the last setCfg
    // computed them.
    next.boardInfo = info;
    heatState() = QSharedPointer<const State>(new State(next));
}

QStringList Zir4417HeatData::getHeatTypeNames()
{
    return snapshot()->heatTypeNames;
}

int Zir4417HeatData::getWidth()
{
    return snapshot()->width;
}

int Zir4417HeatData::getHeight()
{
    return snapshot()->height;
}

bool Zir4417HeatData::isNeedCalibration()
{
    return snapshot()->needCalibration;
}

QSharedPointer<const Zir4417HeatData::State> Zir4417HeatData::snapshot()
{
    // The lock covers only the copy of the shared pointer; the State it points to is const.
    QMutexLocker lock(&heatMutex());
    return heatState();
}

bool Zir4417HeatData::changeSpadMode(State &state)
{
    const quint8 mode = state.cfg.m_spadMode;
    int w, h, cols, rows;
    // Sets the heat map's width and height and the grid the record positions address. In every
    // listed mode their products match (for example 8×8 and 16 columns by 4 rows, both 64), which
    // is what checkHeatDataSize tests.
    switch (mode) {
    case 0: w = 1; h = 1; cols = 1; rows = 1; break;
    case 1: case 2: w = 2; h = 2; cols = 4; rows = 1; break;
    case 3: case 4: case 5: w = 4; h = 4; cols = 16; rows = 1; break;
    case 6: case 7: w = 4; h = 2; cols = 8; rows = 1; break;
    case 9: case 10: w = 8; h = 8; cols = 16; rows = 4; break;
    case 11: case 12: case 13: w = 8; h = 2; cols = 16; rows = 1; break;
    default:
        qCDebug(zirDevice) << Q_FUNC_INFO << "error spad mode:" << int(mode);
        // On an unknown mode, width, height and grid keep the values of the state this one was
        // copied from.
        return false;
    }
    state.width = w;
    state.height = h;
    state.gridCols = cols;
    state.gridRows = rows;
    return true;
}

void Zir4417HeatData::setMask(State &state)
{
    buildHeatTypeNames(state);
    // The index is taken among the names before the main name is prepended, which matches the
    // layout of a cell's values in init4417HeatData; it is -1 when the bit is not in the mask.
    state.wtFraIndex = state.heatTypeNames.indexOf(QStringLiteral("RSpWtFra:"));
    const int boardMode = state.boardInfo.spadMode;
    // Calibration applies only when the configured spad mode is the board's and the RmpWtInt bit
    // is set.
    if (int(state.cfg.m_spadMode) == boardMode && (state.cfg.m_mask & kWtIntBit)) {
        state.needCalibration = true;
        state.wtIntIndex = state.heatTypeNames.indexOf(QStringLiteral("RmpWtInt:"));
    } else {
        state.needCalibration = false;
    }
    qCDebug(zirDevice) << Q_FUNC_INFO << "setMask: " << state.cfg.m_mask << ", m_cfg.m_spadMode: " << int(state.cfg.m_spadMode)
             << ", boardInfo.spadMode: " << boardMode << ", needCalibration: "
             << (state.needCalibration ? "true" : "false");
}

int Zir4417HeatData::buildHeatTypeNames(State &state)
{
    state.heatTypeNames.clear();
    for (int bit = 0; bit < 16; ++bit) {
        if (state.cfg.m_mask & (1u << bit))
            state.heatTypeNames.append(QString::fromLatin1(kHeatTypeLabels[bit]));
    }
    return state.heatTypeNames.size();
}

int Zir4417HeatData::insertMainTypeName(State &state)
{
    state.mainIndex = 0;
    // Finds the lowest bit set in both mask and main value and counts the mask bits below it,
    // giving the main type's index among a cell's values. Mask bits 0, 4 and 11 with main bit 4
    // give index 1 and the names "spInt:", "sunB:", "spInt:", "RmpWtInt:". make ensures a shared
    // bit, so the loop always prepends.
    for (int bit = 0; bit < 16; ++bit) {
        const quint32 v = 1u << bit;
        if ((state.cfg.m_mask & v) && (state.cfg.m_mainValue & v)) {
            state.heatTypeNames.prepend(QString::fromLatin1(kHeatTypeLabels[bit]));
            break;
        }
        if (state.cfg.m_mask & v)
            ++state.mainIndex;
    }
    return state.mainIndex;
}

bool Zir4417HeatData::init4417HeatData(QByteArray payload)
{
    // Parses against the configuration current at the time of the call.
    return init4417HeatData(payload, snapshot());
}

bool Zir4417HeatData::init4417HeatData(const QByteArray &payload, const QSharedPointer<const State> &state)
{
    if (payload.isEmpty() || !state)
        return false;
    // The first byte is the spad mode the frame was made in; a frame from another mode is refused.
    if (quint8(payload.at(0)) != state->cfg.m_spadMode)
        return false;
    // Values per record, one for each mask bit; the prepended main name is not counted.
    const int n = state->heatTypeNames.size() - 1;
    if (n < 1)
        return false;
    // Whole records only: at 3 values a record (6 bytes), a 97-byte payload holds 16 records.
    const int records = (payload.size() - 1) / (2 * n);
    const int cells = state->gridRows * state->gridCols;
    // One allocation per frame: the cells side by side.
    QVector<double> grid(cells * n, 0.0);
    double *out = grid.data();
    const auto *bytes = reinterpret_cast<const uchar *>(payload.constData()) + 1;
    auto value = [](const uchar *word) {
        const quint16 w = zirLe16(word);
        // 0xFFFF marks a missing value and reads as 0.
        return w == 0xFFFF ? 0.0 : double(w);
    };
    for (int r = 0; r < records; ++r) {
        const uchar *record = bytes + 2 * r * n;
        // The last word of a record is its position: bits 12 to 15 give the row and bits 4 to 7
        // the column, so 0x2150 is row 2, column 5.
        const int pos = int(value(record + 2 * (n - 1)));
        const int row = (pos >> 12) & 0x0F;
        const int col = (pos >> 4) & 0x0F;
        if (row >= state->gridRows || col >= state->gridCols) {
            QVector<double> values(n);
            for (int i = 0; i < n; ++i)
                values[i] = value(record + 2 * i);
            qCDebug(zirDevice) << Q_FUNC_INFO << "get heat error row col datarow" << row << "col:" << col
                               << "mask data:" << values;
            // A position outside the grid refuses the whole frame and leaves this object as it
            // was.
            return false;
        }
        double *cell = out + (row * state->gridCols + col) * n;
        for (int i = 0; i < n; ++i)
            cell[i] = value(record + 2 * i);
    }
    // The frame and its snapshot are stored before the size check, so a frame that fails the check
    // is still kept.
    m_values = grid;
    m_cells = cells;
    m_valuesPerCell = n;
    m_state = state;
    return checkHeatDataSize();
}

bool Zir4417HeatData::checkHeatDataSize() const
{
    // A record that holds no frame yet is measured against the current configuration.
    const QSharedPointer<const State> state = m_state ? m_state : snapshot();
    const int width = state->width;
    const int height = state->height;
    // The frame's cell count, taken from its grid, must equal width×height.
    if (m_cells == width * height)
        return true;
    qCDebug(zirDevice) << Q_FUNC_INFO << "4417 heat data size not same " << width << height << m_cells;
    return false;
}

QVector<QVector<double>> Zir4417HeatData::get4417HeatData() const
{
    if (!m_state)
        return {};
    const State &s = *m_state;
    QVector<QVector<double>> matrix;
    // Row 0 holds each cell's main value; rows 1 to m_cells hold each cell's full values.
    matrix.reserve(m_cells + 1);
    matrix.append(QVector<double>());
    QVector<double> &mainValues = matrix[0];
    mainValues.reserve(m_cells);
    int calibrated = 0;
    for (int i = 0; i < m_cells; ++i) {
        QVector<double> cell = m_values.mid(i * m_valuesPerCell, m_valuesPerCell);
        // The board's kb holds a k and a b for each of the first 64 cells; later cells are never
        // calibrated.
        const float k = i < 64 ? s.boardInfo.kb[2 * i] : 1.0f;
        const float b = i < 64 ? s.boardInfo.kb[2 * i + 1] : 0.0f;
        // k or b that is not a finite number means the board holds no calibration for the cell.
        if (s.needCalibration && i < 64 && s.wtIntIndex >= 0 && s.wtIntIndex < cell.size() && std::isfinite(k)
            && std::isfinite(b)) {
            const int f = (s.wtFraIndex >= 0 && s.wtFraIndex < cell.size()) ? int(cell[s.wtFraIndex]) : 0;
            // The integer part plus bits 8 to 11 of the fraction value in sixteenths: 100 with
            // 0x0300 gives 100.1875.
            const double v = cell[s.wtIntIndex] + ((f & 0x0F00) >> 8) * 0.0625;
            // When k is near zero only b is removed, so nothing is divided by it. With k 2 and b
            // 10, 100.1875 becomes 45.09375.
            const double c = std::fabs(k) < 0.001f ? v - b : (v - b) / k;
            if (calibrated == 0) {
                qCDebug(zirDeviceFrames) << Q_FUNC_INFO << "wtInter avgr before cal: " << v << ", after cal : " << c
                                         << ", used k: " << k << ", b: " << b;
            }
            ++calibrated;
            cell[s.wtIntIndex] = c;
        }
        // Taken after calibration, so when RmpWtInt is the main type, row 0 shows the calibrated
        // value.
        mainValues.append(s.mainIndex < cell.size() ? cell[s.mainIndex] : 0.0);
        matrix.append(cell);
    }
    if (calibrated > 0)
        qCDebug(zirDeviceFrames) << Q_FUNC_INFO << "calibrated cells:" << calibrated;
    return matrix;
}

QString Zir4417HeatData::toString() const
{
    const QSharedPointer<const State> state = m_state ? m_state : snapshot();
    const int mode = state->cfg.m_spadMode;
    const int width = state->width;
    const int height = state->height;
    return QStringLiteral("4417 heat type: %1 width:%2 height:%3 data:").arg(mode).arg(width).arg(height);
}

// ======================================================================================================
// Zir4417HistData

bool Zir4417HistData::initData(QByteArray payload)
{
    const auto *bytes = reinterpret_cast<const uchar *>(payload.constData());
    // Appends instead of replacing, so successive payloads join into one series; an odd last byte
    // is ignored.
    const int n = payload.size() / 2;
    m_data.reserve(m_data.size() + n);
    for (int i = 0; i < n; ++i)
        m_data.append(double(zirLe16(bytes + 2 * i)));
    return true;
}

QVector<double> Zir4417HistData::getData() const
{
    return m_data;
}

QString Zir4417HistData::toString() const
{
    return zirValuesText(QStringLiteral("4417 data:"), m_data);
}

// ======================================================================================================
// Zir4417HistHeatData

bool Zir4417HistHeatData::initData(QByteArray payload)
{
    // The grid is fixed at 8 by 8, whatever the payload holds.
    m_rows = 8;
    m_cols = 8;
    qCDebug(zirDeviceFrames) << Q_FUNC_INFO << "4417 his heat size:" << payload.size();
    const bool hasHeat = payload.size() > kHistHeatBinBytes;
    // Accepted are exactly the bins, or the bins and all 16 records; a size between the two is
    // refused.
    if (payload.size() < kHistHeatBinBytes || (hasHeat && payload.size() < kHistHeatBytes))
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(payload.constData());
    QVector<double> bins(kHistHeatBins);
    for (int i = 0; i < kHistHeatBins; ++i)
        bins[i] = double(zirLe16(bytes + 2 * i));
    m_histData = bins;
    qCDebug(zirDeviceFrames) << Q_FUNC_INFO << "his data size:" << m_histData.size();
    if (hasHeat) {
        QVector<Kxm4417HeatRecord> records(kHistHeatRecords);
        for (int r = 0; r < kHistHeatRecords; ++r) {
            for (int w = 0; w < 8; ++w)
                records[r].words[w] = zirLe16(bytes + kHistHeatBinBytes + 16 * r + 2 * w);
            const quint16 fraction = records[r].words[7];
            qCDebug(zirDeviceFrames) << Q_FUNC_INFO << "fraction:" << fraction << "get row: "
                                     << ((fraction >> 12) & 0x0F) << "get col:" << ((fraction >> 4) & 0x0F);
        }
        m_heatData = records;
        m_hasHeat = true;
        qCDebug(zirDeviceFrames) << Q_FUNC_INFO << "heat data size:" << m_heatData.size();
        const quint16 first = m_heatData.first().words[7];
        // The frame's position comes from the first record only.
        m_row = (first >> 12) & 0x0F;
        m_col = (first >> 4) & 0x0F;
        qCDebug(zirDeviceFrames) << Q_FUNC_INFO << "recv full data frame row: " << m_row << "col:" << m_col;
    } else if (zirDeviceFrames().isDebugEnabled()) {
        qCDebug(zirDeviceFrames).noquote() << Q_FUNC_INFO << zirValuesPreview(QStringLiteral("his data "), m_histData);
    }
    return true;
}

QVector<double> Zir4417HistHeatData::getHistData() const
{
    return m_histData;
}

QVector<Kxm4417HeatRecord> Zir4417HistHeatData::getHeatData() const
{
    return m_heatData;
}

int Zir4417HistHeatData::getRowCount() const
{
    return m_rows;
}

int Zir4417HistHeatData::getColCount() const
{
    return m_cols;
}

int Zir4417HistHeatData::getRow() const
{
    return m_row;
}

int Zir4417HistHeatData::getCol() const
{
    return m_col;
}

bool Zir4417HistHeatData::isFrameStart() const
{
    // A frame starts with the record of cell 0, 0; a payload without heat records never counts as
    // a start.
    return m_hasHeat && m_row == 0 && m_col == 0;
}

QString Zir4417HistHeatData::toString() const
{
    return QString();
}

// ======================================================================================================
// Zir587HistData

Zir587HistData::FrameResult Zir587HistData::init587Data(const QByteArray &payload, QVector<double> *zoneData,
                                                         QVector<double> *sumData)
{
    if (payload.size() < 2)
        return Refused;
    const auto *bytes = reinterpret_cast<const uchar *>(payload.constData());
    // The first word is the frame's place in its sequence; the rest are bins, and an odd last byte
    // is ignored.
    const int order = zirLe16(bytes);
    const int k = (payload.size() - 2) / 2;
    QVector<double> bins(k);
    for (int i = 0; i < k; ++i)
        bins[i] = double(zirLe16(bytes + 2 + 2 * i));
    if (zirDeviceFrames().isDebugEnabled()) {
        qCDebug(zirDeviceFrames).noquote() << Q_FUNC_INFO << "587 hist frame order:" << order << "size:" << k
                                           << zirValuesPreview(QStringLiteral(" data:"), bins);
    }

    QMutexLocker lock(&histMutex());
    Hist587State &s = hist();
    s.frameOrder = order;
    s.lastFrameSize = k;
    if (order != 0) {
        // A frame of a sequence whose start was not seen is not kept.
        if (!s.firstFlag)
            return Accumulated;
        // Caps a sequence at 64 zones of 6143 bins (393152); a longer one is dropped, and the next
        // frame of order 0 starts afresh.
        if (s.accData.size() + k > kMaxSequenceBins) {
            qCDebug(zirDevice) << Q_FUNC_INFO << "587 hist sequence too long, dropped:" << s.accData.size() + k;
            s.accData.clear();
            s.firstFlag = false;
            return Accumulated;
        }
        s.accData += bins;
        return Accumulated;
    }
    // The first frame of order 0 only starts a sequence; each later one closes the sequence before
    // it and starts the next.
    if (!s.firstFlag) {
        s.firstFlag = true;
        s.accData = bins;
        qCDebug(zirDeviceFrames) << Q_FUNC_INFO << "is first frame but not enough data";
        return Accumulated;
    }
    qCDebug(zirDeviceFrames) << Q_FUNC_INFO << "is first frame and have enough data";
    const QVector<double> completed = s.accData;
    s.accData = bins; // this frame starts the next sequence
    if (zirDeviceFrames().isDebugEnabled()) {
        qCDebug(zirDeviceFrames).noquote() << Q_FUNC_INFO << "get 4417 hist data size:" << completed.size()
                                           << zirValuesPreview(QStringLiteral("data:"), completed);
    }
    const int binCount = binCountOf(s.spadMode);
    // Takes the chosen zone from the closed sequence: mode 5 with zone 1 takes bins 383 to 765, so
    // the sequence needs at least 766 bins. Otherwise the zone is empty and every sum is zero.
    const int begin = binCount * s.zone;
    const int end = begin + binCount - 1;
    qCDebug(zirDeviceFrames) << Q_FUNC_INFO << "return data begin order:" << begin << "endOrder:" << end;
    QVector<double> result;
    if (binCount > 0 && end < completed.size())
        result = completed.mid(begin, binCount);
    s.sumData = foldSum(result, s.sumCount);
    if (zirDeviceFrames().isDebugEnabled()) {
        qCDebug(zirDeviceFrames).noquote() << Q_FUNC_INFO << zirValuesPreview(QStringLiteral("sum data:"), s.sumData);
    }
    // Either output pointer may be null.
    if (zoneData)
        *zoneData = result;
    if (sumData)
        *sumData = s.sumData;
    return Completed;
}

void Zir587HistData::resetFirstFlag()
{
    qCDebug(zirDevice) << Q_FUNC_INFO << "reset first flag";
    QMutexLocker lock(&histMutex());
    // The next frame of order 0 then only starts a sequence; the frames collected so far are
    // dropped.
    hist().firstFlag = false;
    hist().accData.clear();
}

QVector<double> Zir587HistData::getSumData()
{
    QMutexLocker lock(&histMutex());
    return hist().sumData;
}

int Zir587HistData::getBinCount()
{
    QMutexLocker lock(&histMutex());
    return binCountOf(hist().spadMode);
}

void Zir587HistData::setSpadMode(int mode)
{
    QMutexLocker lock(&histMutex());
    // Kept in 8 bits; a mode without a zone layout makes the bin count 0.
    hist().spadMode = quint8(mode);
}

int Zir587HistData::getSpadMode()
{
    QMutexLocker lock(&histMutex());
    return hist().spadMode;
}

void Zir587HistData::setZone(int zone)
{
    QMutexLocker lock(&histMutex());
    hist().zone = quint8(zone);
}

int Zir587HistData::getZone()
{
    QMutexLocker lock(&histMutex());
    return hist().zone;
}

bool Zir587HistData::setSumCount(int count)
{
    // A floor of 1 keeps foldSum from dividing by zero.
    if (count < 1 || count > kMaxSumCount) {
        qCDebug(zirDevice) << Q_FUNC_INFO << "sum count refused:" << count;
        return false;
    }
    QMutexLocker lock(&histMutex());
    hist().sumCount = count;
    return true;
}

int Zir587HistData::getSumCount()
{
    QMutexLocker lock(&histMutex());
    return hist().sumCount;
}

// ======================================================================================================
// ZirKxs1332LineData

void ZirKxs1332LineData::setLineDataCfg(Kxs1332LineDataCfg cfg)
{
    qCDebug(zirDevice) << Q_FUNC_INFO << "set 1332 LineDataCfg: " << int(cfg.spadMode) << ", " << cfg.mask << ", "
             << int(cfg.zone);
    QMutexLocker lock(&lineMutex());
    lineCfg() = cfg;
}

Kxs1332LineDataCfg ZirKxs1332LineData::getLineDataCfg()
{
    QMutexLocker lock(&lineMutex());
    return lineCfg();
}

bool ZirKxs1332LineData::initLineData(QByteArray payload)
{
    return initLineData(payload, getLineDataCfg());
}

bool ZirKxs1332LineData::initLineData(const QByteArray &payload, const Kxs1332LineDataCfg &cfg)
{
    // Each value takes 4 bytes: a value word, then a word whose bits 8 to 11 hold a fraction. A
    // short payload is refused without touching the data.
    if (payload.size() < 4 * int(cfg.count))
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(payload.constData());
    m_data.clear();
    m_data.reserve(cfg.count);
    for (int i = 0; i < cfg.count; ++i) {
        const quint16 v = zirLe16(bytes + 4 * i);
        const quint16 w = zirLe16(bytes + 4 * i + 2);
        // With mask 2048 (bit 11) the fraction counts in eighths, so 50 with 0x0500 gives 50.625;
        // otherwise the value word is taken alone.
        if (cfg.mask == 2048) {
            m_data.append(v + ((w & 0x0F00) >> 8) * 0.125);
        } else {
            m_data.append(v);
            qCDebug(zirDeviceFrames) << Q_FUNC_INFO << "frag = 0";
        }
    }
    // The index of the value getZoneValue returns; when it is out of range, getZoneValue returns
    // 0.
    m_zone = cfg.zone;
    return true;
}

QVector<double> ZirKxs1332LineData::getData() const
{
    return m_data;
}

double ZirKxs1332LineData::getZoneValue() const
{
    return m_zone < m_data.size() ? m_data.at(m_zone) : 0.0;
}

// ======================================================================================================
// Zir4417StreamConfig

Zir4417StreamConfig Zir4417StreamConfig::current()
{
    // Each part is read under its own mutex, one after the other.
    return {Zir4417HeatData::snapshot(), ZirKxs1332LineData::getLineDataCfg()};
}
