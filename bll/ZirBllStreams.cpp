// ZirBll: stream start and stop, the three chart timers, buffering and paced delivery.

#include "bll/ZirBll.h"

#include "app/ZirConfig.h"
#include "app/ZirUtils.h"
#include "bll/ZirBllLog.h"
#include "bll/ZirDataSaveWorker.h"
#include "device/ZirCommands.h"
#include "device/ZirCommunicationThread.h"
#include "registers/kxm4417/Kxm4417EnumType.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QMetaEnum>

#include <cmath>

// Delegates to the pacer's conversion, so callers get the same interval the pacers use, or -1 for
// an FPS below 1 or above the pacer's maximum.
int ZirBll::chartIntervalMs(int fps)
{
    return ZirChartPacer::intervalForFps(fps);
}

bool ZirBll::usesKxm4417Streams() const
{
    // False when no product is selected, so every KXM4417 branch falls back to the plain command.
    return m_product && m_product->kxm4417Streams;
}

bool ZirBll::startStream()
{
    // Line and angle charts share the line stream; any other chart value starts nothing and
    // returns false, so the caller knows no command was sent.
    if (m_currentChart == ChartLine || m_currentChart == ChartAngle)
        startLineStream();
    else if (m_currentChart == ChartHistogram)
        startHistStream();
    else if (m_currentChart == ChartHeat)
        startHeatStream();
    else if (m_currentChart == ChartHistHeat)
        startHistHeatStream();
    else
        return false;
    return true;
}

void ZirBll::startLineStream()
{
    // The settings first: the saving choice of this start is the configured one, whatever was chosen
    // while no line recording ran.
    initLineSettings();
    // Strategy 0 saves nothing; 1 opens the CSV for raw values and 2 for charted values, matching
    // how emitLineChartValue picks raw or value by the same numbers.
    if (m_lineSaveStrategy != 0) {
        invokeSaveWorker([raw = m_lineSaveStrategy == 1](ZirDataSaveWorker *w) { w->slotCreateCsvFile(raw); });
    }
    ZirAbsCommand *cmd = nullptr;
    const ZirLineKind kind = m_product ? m_product->lineKind : ZirLineKind::Plain;
    // KXM4417 lines read the board info and send the stored spad mode and mask with the start;
    // KXS2265 reads the board info before the plain start command.
    if (kind == ZirLineKind::Kxm4417) {
        getKxm4417BoardInfo();
        const Kxs1332LineDataCfg cfg = ZirKxs1332LineData::getLineDataCfg();
        cmd = new Zir4417StartStreamLineCommand(m_address, cfg.spadMode, cfg.mask);
    } else {
        if (kind == ZirLineKind::Kxs2265)
            getBoardInfo();
        cmd = new ZirStartStreamLineCommand(m_address);
    }
    sendCommand(cmd);
    // start() records the clock and resets the tick numbers, so tick 1 is counted from this
    // moment.
    m_linePacer.start();
}

void ZirBll::startHistStream()
{
    // Resets the histogram buffers and sets m_hisDataSave from the configuration, which the next
    // line acts on.
    initHisSettings();
    if (m_hisDataSave)
        invokeSaveWorker(&ZirDataSaveWorker::slotCreateXlsxFile);
    ZirAbsCommand *cmd = nullptr;
    if (usesKxm4417Streams()) {
        // Re-applying the stored spad mode, zone and sum count checks them and pushes them into
        // Zir587HistData before the start command reads the spad mode back. The zone check uses
        // the spad mode just set, so this order matters.
        set587HistSpadMode(get587HistSpadMode());
        set587HistZone(get587HistZone());
        set587HistSumCount(get587HistSumCount());
        Zir587HistData::resetFirstFlag();
        cmd = new Zir4417StartStreamHistogramCommand(m_address, Zir587HistData::getSpadMode());
    } else {
        cmd = new ZirStartStreamHistogramCommand(m_address);
    }
    sendCommand(cmd);
    m_hisPacer.start();
}

void ZirBll::startHeatStream()
{
    ZirAbsCommand *cmd = nullptr;
    if (usesKxm4417Streams()) {
        const Kxm4417HeatDataCfg cfg = Zir4417HeatData::getCfg();
        getKxm4417BoardInfo();
        cmd = new Zir4417StartStreamHeatCommand(m_address, cfg.m_spadMode, cfg.m_mask);
    } else {
        cmd = new ZirStartStreamHeatCommand(m_address);
    }
    sendCommand(cmd);
    // Clears both heat buffers and sets the interval before start(), so the new schedule uses the
    // configured FPS.
    initHeatSettings();
    m_heatPacer.start();
}

void ZirBll::startHistHeatStream()
{
    // Only KXM4417-family products have this stream, and it uses no pacer: each set is emitted as
    // soon as it completes.
    if (!usesKxm4417Streams())
        return;
    // Partial sets from an earlier run are dropped, so the first set counts from zero.
    m_histHeatFrames.clear();
    m_histHeatCells.clear();
    m_histHeatRunning = true;
    sendCommand(new Zir4417StartStreamHistHeatCommand(m_address));
}

bool ZirBll::stopStream(bool blocking)
{
    const QByteArray reply = sendCommandSync(new ZirStopStreamCommand(m_address));
    bool ok = true;
    // Only a first reply byte of 0 counts as success.
    if (firstReplyByte(reply) == 0) {
        qCDebug(zirBll) << Q_FUNC_INFO << "stop stream success";
    } else {
        qCDebug(zirBll) << Q_FUNC_INFO << "stop stream failed";
        ok = false;
    }
    // Timers are stopped and files saved even when the device refused, so the layer never stays
    // streaming; the result only reports the device's answer.
    stopChartTimers(blocking);
    return ok;
}

void ZirBll::takeRecordsOnTheirWay()
{
    // Once the communication thread has handed over what it holds, every record it received is queued
    // here, behind the ones queued before.
    ZirCommunicationThread *comm = ZirCommunicationThread::instance();
    // The blocking queued call runs the hand-over on the communication thread and waits for it.
    // This must not be called from that thread itself, where a blocking queued call deadlocks.
    if (!QMetaObject::invokeMethod(comm, [comm]() { comm->handOverHeldRecords(); }, Qt::BlockingQueuedConnection))
        qCCritical(zirBll) << Q_FUNC_INFO << "invokeMethod failed, name: handOverHeldRecords";
    // Only the inbox's MetaCall events are delivered, so the handed-over records reach their slots
    // now, before the pacers stop.
    QCoreApplication::sendPostedEvents(&m_recordInbox, QEvent::MetaCall);
}

void ZirBll::stopChartTimers(bool blocking)
{
    // Every interval that has ended is shown and saved: the records on their way are taken, then each
    // pacer runs its tick when its interval has ended. Records of an interval still open are dropped.
    if (m_hisPacer.isActive() || m_linePacer.isActive() || m_heatPacer.isActive() || m_histHeatRunning)
        takeRecordsOnTheirWay();
    // The stops come before the flush because a due tick run by stop() can still queue a save row.
    m_hisPacer.stop();
    m_linePacer.stop();
    m_heatPacer.stop();
    m_histHeatRunning = false;
    // The rows of the ticks so far go to the workbook they belong to, whatever is saved or opened next.
    flushSaveRows();
    // Nothing buffered is used any more.
    m_hisFrames.clear();
    m_587SumFrames.clear();
    m_lineValues.clear();
    m_lineRows.clear();
    m_heatFrames.clear();
    m_4417HeatFrames.clear();
    m_histHeatFrames.clear();
    m_histHeatCells.clear();

    // A blocking call waits for the worker to close the file; otherwise the close is only queued.
    // Only the chart being recorded has a file to close.
    const Qt::ConnectionType type = blocking ? Qt::BlockingQueuedConnection : Qt::QueuedConnection;
    if (m_currentChart == ChartLine && m_lineSaveStrategy != 0)
        invokeSaveWorker(&ZirDataSaveWorker::slotSaveCsvFile, type);
    else if (m_currentChart == ChartHistogram && m_hisDataSave)
        invokeSaveWorker(&ZirDataSaveWorker::slotSaveXlsxFile, type);
}

void ZirBll::initHisSettings()
{
    m_hisFrames.clear();
    m_587SumFrames.clear();
    // setFps returns the interval it keeps, so the log shows the one in use even when the
    // configured FPS was refused.
    qCDebug(zirBll) << Q_FUNC_INFO << "init his char time val:" << m_hisPacer.setFps(getHistChartFPS());
    const bool save = getHistChartDataSave();
    // A workbook opens or closes only for a histogram recording that runs; otherwise the choice waits for
    // the next histogram start (the worker holds one workbook, which may be another stream's).
    const bool recording = m_portOpen && m_hisPacer.isActive() && m_currentChart == ChartHistogram;
    // For example, switching saving on during a running histogram recording opens a workbook now.
    // Switched on while the line chart runs, it is only stored, and startHistStream opens it.
    if (recording && save != m_hisDataSave) {
        m_hisDataSave = save;
        invokeSaveWorker(save ? &ZirDataSaveWorker::slotCreateXlsxFile : &ZirDataSaveWorker::slotSaveXlsxFile);
    } else {
        m_hisDataSave = save;
    }
}

void ZirBll::initLineSettings()
{
    qCDebug(zirBll) << Q_FUNC_INFO << "init line char time val:" << m_linePacer.setFps(getLineChartFPS());
    const int strategy = getLineChartDataSaveStrategy();
    // As for the histogram: only a running line recording opens or closes its file at once.
    const bool recording = m_portOpen && m_linePacer.isActive() && m_currentChart == ChartLine;
    if (recording && strategy != m_lineSaveStrategy) {
        m_lineSaveStrategy = strategy;
        // Other strategy values are stored but neither open nor close a file.
        if (strategy == 1 || strategy == 2) {
            invokeSaveWorker([raw = strategy == 1](ZirDataSaveWorker *w) { w->slotCreateCsvFile(raw); });
        } else if (strategy == 0) {
            invokeSaveWorker(&ZirDataSaveWorker::slotSaveCsvFile);
        }
    } else {
        m_lineSaveStrategy = strategy;
    }
    // Values and rows gathered under the old index or strategy are dropped, so a tick never mixes
    // them.
    m_lineValues.clear();
    m_lineRows.clear();
    // The index picks which value of a plain line record is charted; index 3 is the only one
    // emitLineChartValue calibrates.
    m_lineValueIndex = getLineChartDataIdx();
}

void ZirBll::initHeatSettings()
{
    // Both heat buffers are cleared because the tick reads both.
    m_heatFrames.clear();
    m_4417HeatFrames.clear();
    qCDebug(zirBll) << Q_FUNC_INFO << "init heat char time val:" << m_heatPacer.setFps(getHeatChartFPS());
}

// ---- data slots: a tick emits the first histogram or heat map of its interval and one value made from
// all line values, so only those are kept, and only while the stream of their kind runs.

void ZirBll::appendHistogram(const QVector<double> &bins)
{
    if (m_hisPacer.isActive()) {
        // arrive() may run the tick of an interval that has ended, so calling it before offer()
        // keeps this histogram out of that earlier tick.
        m_hisPacer.arrive();
        m_hisFrames.offer(bins);
    }
}

// A line record's row of values is built only when a tick will save it.
template <typename Record>
void ZirBll::appendLineRecord(double value, const Record &record)
{
    // The record's own receive time places it in its interval; a negative time means now, as
    // Zones1304 returns.
    m_linePacer.arrive(record.receivedMs());
    m_lineValues.offer(value);
    if (lineRowWanted())
        m_lineRows.offer(record.getData());
}

void ZirBll::slotGetHistogramData(ZirHistogramData data)
{
    appendHistogram(data.getData());
}

void ZirBll::slotGet8843HistData(ZirLqr8843HistData data)
{
    appendHistogram(data.getData());
}

void ZirBll::slotGet587HistData(QVector<double> bins)
{
    appendHistogram(bins);
}

void ZirBll::appendSumHistogram(const QVector<double> &bins)
{
    if (m_hisPacer.isActive()) {
        m_hisPacer.arrive();
        m_587SumFrames.offer(bins);
    }
}

void ZirBll::slotGet4417HistData(Zir4417HistData data)
{
    appendHistogram(data.getData());
}

void ZirBll::slotGetLineData(ZirLineData data)
{
    // The value is picked by the index read at the last line start or settings change.
    if (lineWanted())
        appendLineRecord(data.getValue(m_lineValueIndex), data);
}

void ZirBll::slotGet8843LineData(ZirLqr8843LineData data)
{
    if (lineWanted())
        appendLineRecord(data.getLineValue(), data);
}

void ZirBll::slotGet4417LineData(ZirKxs1332LineData data)
{
    if (lineWanted())
        appendLineRecord(data.getZoneValue(), data);
}

namespace {

// The four zone distances of one KXS1304M collection as a line record: its row is the vector itself.
struct Zones1304
{
    // Holds only a reference, so a Zones1304 must not outlive the vector it was built from; here
    // it lives within one call.
    const QVector<double> &values;
    QVector<double> getData() const { return values; }
    qint64 receivedMs() const { return -1; } // comes at once: received now
};

} // namespace

void ZirBll::slotGet1304LineData(QVector<double> values)
{
    if (m_currentChart == ChartLine) {
        // Zone 0's distance only when its sub-frame arrived: the collection holds the sub-frames that
        // arrived, in index order, so with one lost the first value may be another zone's.
        if (values.size() == 4 && lineWanted())
            appendLineRecord(values.first(), Zones1304{values});
        // A line chart never forwards the collection to the angle signal, even when it drops the
        // collection for its size.
        return;
    }
    // Any chart but the line chart gets all four values at once, unpaced.
    emit sigGet1304AngleData(values);
}

void ZirBll::slotGetHeatData(ZirHeatChartData data)
{
    if (!m_heatPacer.isActive())
        return;
    m_heatPacer.arrive();
    // The frame is still counted so its tick is scheduled. When the buffer wants no more, the
    // interval already has its frame, and width and height stay those of the frame that will be
    // shown.
    if (!m_heatFrames.wantsMore())
        return;
    m_heatFrames.offer(data.getData());
    m_heatWidth = data.getWidth();
    m_heatHeight = data.getHeight();
}

void ZirBll::slotGet4417HeatData(Zir4417HeatData data)
{
    if (!m_heatPacer.isActive())
        return;
    m_heatPacer.arrive();
    if (!m_4417HeatFrames.wantsMore())
        return;
    m_4417HeatFrames.offer(data);
    // Width and height come from the shared static configuration, not from the record.
    m_heatWidth = Zir4417HeatData::getWidth();
    m_heatHeight = Zir4417HeatData::getHeight();
}

void ZirBll::slotGet4417HistHeatData(Zir4417HistHeatData data)
{
    if (!m_histHeatRunning)
        return;
    // A frame-start record begins a new set and drops any partial one whose records were lost.
    if (data.isFrameStart()) {
        m_histHeatFrames.clear();
        m_histHeatCells.clear();
        qCDebug(zirBllData) << Q_FUNC_INFO << "get first frame 4417 hist heat data";
    }
    m_histHeatFrames.append(data);
    m_histHeatCells += data.getHeatData();
    const int n = m_histHeatFrames.size();
    qCDebug(zirBllData) << Q_FUNC_INFO << "get 4417 hist heat data size:" << n;
    const int rows = data.getRowCount();
    const int cols = data.getColCount();
    // A set is complete when its record count equals rows times columns of this record; for
    // example, 4 rows by 8 columns needs 32 records.
    if (n != rows * cols)
        return;
    emit sigGet4417HistHeatData(m_histHeatFrames);
    m_histHeatFrames.clear();
    // Cells that no frame of the set brought read as 0, no measurement, like 0xFFFF.
    QVector<double> values(n, 0.0);
    for (int i = 0; i < n && i < m_histHeatCells.size(); ++i) {
        const quint16 word = m_histHeatCells.at(i).words[3];
        values[i] = word == 0xFFFF ? 0.0 : double(word);
    }
    m_histHeatCells.clear();
    // The histograms of a set are emitted before the heat map built from the same set.
    emit sigGetHeatData(values, rows, cols);
}

// ---- ticks

void ZirBll::slotHisChartTimeout()
{
    // The 587 sum histogram and the plain histogram are independent; a tick emits the first
    // buffered one of each.
    if (m_587SumFrames.isEmpty() && m_hisFrames.isEmpty())
        return;
    if (!m_587SumFrames.isEmpty())
        emit sigGet587SumHistData(m_587SumFrames.takeFirst());
    if (m_hisFrames.isEmpty())
        return;
    const QVector<double> frame = m_hisFrames.takeFirst();
    emit sigGetHistogramData(frame);
    // Only the plain histogram is saved, never the sum.
    if (m_hisDataSave)
        addHistogramRowToXlsx(frame);
}

void ZirBll::addHistogramRowToXlsx(const QVector<double> &bins)
{
    // flushSaveRows sends only one kind per call, so line ticks queued earlier are sent first;
    // otherwise the new rows would wait behind them and the order would mix.
    if (!m_pendingLineTicks.isEmpty())
        flushSaveRows();
    m_pendingHistogramRows.append(bins);
    saveRowQueued();
}

void ZirBll::queueLineTick(ZirLineSaveTick tick)
{
    if (!m_pendingHistogramRows.isEmpty())
        flushSaveRows();
    m_pendingLineTicks.append(std::move(tick));
    saveRowQueued();
}

void ZirBll::saveRowQueued()
{
    // If nothing was flushed yet, or SaveBatchMs or more has passed since the last flush, the row
    // goes at once. Otherwise it waits for the flush timer, which is started if idle.
    if (!m_sinceSaveFlush.isValid() || m_sinceSaveFlush.elapsed() >= SaveBatchMs)
        flushSaveRows();
    else if (!m_saveFlushTimer.isActive())
        m_saveFlushTimer.start();
}

void ZirBll::flushSaveRows()
{
    // The timer is stopped because this call empties the queue it was waiting for.
    m_saveFlushTimer.stop();
    if (!m_pendingLineTicks.isEmpty()) {
        // std::exchange moves the queue into the lambda and leaves it empty, so rows queued later
        // start a new batch.
        postToSaveWorker([ticks = std::exchange(m_pendingLineTicks, {})](ZirDataSaveWorker *w) {
            w->slotAddLineTicks(ticks);
        }, Qt::QueuedConnection);
    } else if (!m_pendingHistogramRows.isEmpty()) {
        postToSaveWorker([rows = std::exchange(m_pendingHistogramRows, {})](ZirDataSaveWorker *w) {
            w->slotAddHistogramRows(rows);
        }, Qt::QueuedConnection);
    } else {
        return;
    }
    // The batch window counts from the last flush that sent something.
    m_sinceSaveFlush.start();
}

void ZirBll::slotLineChartTimeout()
{
    // A tick without values emits and saves nothing.
    if (m_lineValues.isEmpty())
        return;
    // With no product the value is calibrated; otherwise the product decides.
    emitLineChartValue(!m_product || m_product->calibratesLine());
}

void ZirBll::emitLineChartValue(bool calibrate)
{
    // takeAll empties the buffer, so each value is used by one tick only.
    const QVector<double> samples = m_lineValues.takeAll();
    QVector<double> kept;
    // trimSamples fills kept from samples; an empty kept leaves the value at NoValidSample.
    trimSamples(samples, kept, NoValidSample, 0.2f);
    double raw = NoValidSample;
    if (!kept.isEmpty()) {
        long double sum = 0;
        for (double v : kept)
            sum += v;
        // The kept values are summed in long double, then averaged; for example, 100, 102 and 104
        // give 102.
        raw = double(sum / kept.size());
    }

    double value = raw;
    // No valid sample stays 65535: shown as no measurement, never scaled, calibrated or clamped into a
    // distance.
    if (!kept.isEmpty()) {
        if (!calibrate) {
            // Without calibration the raw average is scaled; for example, 320 gives 10.
            value = raw * 0.03125;
        } else if (m_lineValueIndex == 3) {
            if (m_lineCalibration.isEnabled()) {
                m_lineCalibration.calibrate(value);
            } else {
                const double k = m_boardInfo.k;
                const double b = m_boardInfo.b;
                // A K of zero (or not a number) calibrates nothing rather than dividing by it.
                if (k != 0.0 && std::isfinite(k) && std::isfinite(b))
                    value = (raw - b) / k;
            }
        }
        const double maxValue = getLineChartMaxValue();
        const double minValue = getLineChartMinValue();
        // The clamp applies to scaled and calibrated values alike; for example, a maximum of 6000
        // turns 7000 into 6000.
        if (maxValue < value)
            value = maxValue;
        if (minValue > value)
            value = minValue;
    }

    if (m_lineSaveStrategy == 1 || m_lineSaveStrategy == 2) {
        // Strategy 1 saves the unscaled, unclamped average and strategy 2 the charted value; both
        // carry the tick time and the tick's raw rows.
        const double distance = m_lineSaveStrategy == 1 ? raw : value;
        queueLineTick({m_linePacer.tickTimeMs(), distance, m_lineRows.takeAll()});
    }
    // Rows are cleared under every other strategy too, so they never pile up across ticks.
    m_lineRows.clear();
    // While the pacer runs its tick, this is the wall time at which the tick was due; otherwise it
    // is now.
    emit sigGetLineData(value, m_linePacer.tickTimeMs());
}

void ZirBll::slotHeatChartTimeout()
{
    if (m_heatFrames.isEmpty() && m_4417HeatFrames.isEmpty())
        return;
    // Plain and 4417 heat frames are emitted independently; each tick takes the first frame of
    // each buffer.
    if (!m_heatFrames.isEmpty()) {
        const QVector<double> frame = m_heatFrames.takeFirst();
        qCDebug(zirBllData) << Q_FUNC_INFO << "heat chart timeout emit heat data";
        emit sigGetHeatData(frame, m_heatWidth, m_heatHeight);
    }
    if (!m_4417HeatFrames.isEmpty()) {
        Zir4417HeatData record = m_4417HeatFrames.takeFirst();
        qCDebug(zirBllData) << Q_FUNC_INFO << "heat chart timeout emit heat data";
        const QVector<QVector<double>> matrix = record.get4417HeatData();
        emit sigGet4417HeatData(matrix, Zir4417HeatData::getHeatTypeNames(), Zir4417HeatData::getWidth(),
                                Zir4417HeatData::getHeight());
    }
}

// ---- KXM4417-family stream configurations

void ZirBll::resetLineDataCfg()
{
    Kxs1332LineDataCfg cfg;
    cfg.spadMode = 0;
    cfg.mask = 0x0800;
    // Spad mode 0 has one zone, so zone 0 and count 1 agree with zoneCount.
    cfg.zone = 0;
    cfg.count = 1;
    ZirKxs1332LineData::setLineDataCfg(cfg);
}

// Zone counts by spad mode; for example, mode 4 has 16 zones and mode 9 has 64. Any other mode,
// negative ones included, counts 1.
int ZirBll::zoneCount(int spadMode)
{
    if (spadMode == 0)
        return 1;
    if (spadMode >= 1 && spadMode <= 2)
        return 4;
    if (spadMode >= 3 && spadMode <= 5)
        return 16;
    if (spadMode >= 6 && spadMode <= 8)
        return 8;
    if (spadMode >= 9 && spadMode <= 10)
        return 64;
    if (spadMode >= 11 && spadMode <= 13)
        return 16;
    return 1;
}

namespace {

bool isKxm4417SpadMode(int mode)
{
    // A mode is accepted only if the HeatMapSpadMode enum has a key for it, so the accepted set
    // follows that enum's declared values.
    return QMetaEnum::fromType<Kxm4417EnumType::HeatMapSpadMode>().valueToKey(mode) != nullptr;
}

bool isZoneOf(int spadMode, int zone)
{
    // For example, spad mode 1 has 4 zones, so zones 0 to 3 pass and 4 is refused.
    return zone >= 0 && zone < ZirBll::zoneCount(spadMode);
}

bool isSumCount(int count)
{
    return count >= 1 && count <= ZirBll::Max587HistSumCount;
}

} // namespace

bool ZirBll::set4417LineDataCfg(quint8 spadMode, quint16 mask, quint8 zone)
{
    // Only the zone is checked against the mode, and the mask is taken as given. Nothing is stored
    // on refusal.
    if (!isZoneOf(spadMode, zone)) {
        qCDebug(zirBll) << Q_FUNC_INFO << "refused line stream configuration, spad mode:" << spadMode
                        << "zone:" << zone;
        return false;
    }
    Kxs1332LineDataCfg cfg;
    cfg.spadMode = spadMode;
    cfg.mask = mask;
    cfg.zone = zone;
    // The count is the mode's zone count; for example, 16 for mode 3.
    cfg.count = quint8(zoneCount(spadMode));
    ZirKxs1332LineData::setLineDataCfg(cfg);
    // The chart settings are written after the data-side configuration, keeping the two in step.
    set4417LineChartSpadMode(spadMode);
    set4417LineChartMask(mask);
    set4417LineChartZone(zone);
    qCDebug(zirBll) << Q_FUNC_INFO << "cfg 4417 lineStream: "
                    << QStringLiteral("%1, %2, %3").arg(spadMode).arg(mask).arg(zone);
    return true;
}

namespace {

Kxm4417HeatDataCfg heatCfg(int spadMode, int mask, int mainValue)
{
    Kxm4417HeatDataCfg cfg;
    // Each value is cut to its field width; for example, a mask of 0x1FFFF becomes 0xFFFF.
    cfg.m_spadMode = quint8(spadMode & 0xFF);
    cfg.m_reserved = 0;
    cfg.m_mask = quint16(mask & 0xFFFF);
    cfg.m_mainValue = quint16(mainValue & 0xFFFF);
    return cfg;
}

} // namespace

bool ZirBll::set4417HeatDataCfg(int spadMode, int mask, int mainValue)
{
    // A value wider than its field would be applied cut while the configuration kept it whole.
    const bool fits = spadMode >= 0 && spadMode <= 0xFF && mask >= 0 && mask <= 0xFFFF && mainValue >= 0
                      && mainValue <= 0xFFFF;
    // setCfg is tried only for values that fit; if either step refuses, the chart settings stay
    // unchanged.
    if (!fits || !Zir4417HeatData::setCfg(heatCfg(spadMode, mask, mainValue))) {
        qCDebug(zirBll) << Q_FUNC_INFO << "heat stream configuration refused: "
                        << QStringLiteral("%1, %2, %3").arg(spadMode).arg(mask).arg(mainValue);
        return false;
    }
    set4417HeatChartSpadMode(spadMode);
    set4417HeatChartMask(mask);
    set4417HeatChartMainValue(mainValue);
    qCDebug(zirBll) << Q_FUNC_INFO << "cfg 4417 heatStream: "
                    << QStringLiteral("%1, %2, %3").arg(spadMode).arg(mask).arg(mainValue);
    return true;
}

void ZirBll::initHeatDataCfg()
{
    // The stored values go through heatCfg's cut without the range check of set4417HeatDataCfg.
    if (!Zir4417HeatData::setCfg(
            heatCfg(get4417HeatChartSpadMode(), get4417HeatChartMask(), get4417HeatChartMainValue())))
        qCDebug(zirBll) << Q_FUNC_INFO << "stored heat stream configuration refused, the default stays";
}

bool ZirBll::set587HistSpadMode(int mode)
{
    qCDebug(zirBll) << Q_FUNC_INFO << "set 587 hist spad mode " << mode;
    // A refused mode changes neither the record configuration nor the chart setting.
    if (!isKxm4417SpadMode(mode)) {
        qCDebug(zirBll) << Q_FUNC_INFO << "refused 587 hist spad mode " << mode;
        return false;
    }
    Zir587HistData::setSpadMode(mode);
    set587HistChartSpadMode(mode);
    return true;
}

bool ZirBll::set587HistZone(int zone)
{
    qCDebug(zirBll) << Q_FUNC_INFO << "set 587 hist zone " << zone;
    // The zone is checked against the mode already applied to Zir587HistData, so the spad mode
    // must be set first when both change.
    if (!isZoneOf(Zir587HistData::getSpadMode(), zone)) {
        qCDebug(zirBll) << Q_FUNC_INFO << "refused 587 hist zone " << zone;
        return false;
    }
    Zir587HistData::setZone(zone);
    set587HistChartZone(zone);
    return true;
}

bool ZirBll::set587HistSumCount(int count)
{
    // Two checks apply: the layer's Max587HistSumCount limit and setSumCount's own. If either
    // refuses, the chart setting stays unchanged.
    if (!isSumCount(count) || !Zir587HistData::setSumCount(count)) {
        qCDebug(zirBll) << Q_FUNC_INFO << "sum count refused:" << count;
        return false;
    }
    set587HistChartSumCount(count);
    return true;
}

bool ZirBll::set587HistCfg(int spadMode, int zone, int sumCount)
{
    // Everything is checked first, so a refused part doesn't leave the others applied. Here the
    // zone is checked against the new mode, not the one Zir587HistData holds.
    if (!isKxm4417SpadMode(spadMode) || !isZoneOf(spadMode, zone) || !isSumCount(sumCount)) {
        qCDebug(zirBll) << Q_FUNC_INFO << "refused 587 hist configuration, spad mode:" << spadMode
                        << "zone:" << zone << "sum count:" << sumCount;
        return false;
    }
    return set587HistSpadMode(spadMode) && set587HistZone(zone) && set587HistSumCount(sumCount);
}

int ZirBll::get587HistSpadMode() const
{
    return get587HistChartSpadMode();
}

int ZirBll::get587HistZone() const
{
    return get587HistChartZone();
}

int ZirBll::get587HistSumCount() const
{
    const int stored = get587HistChartSumCount();
    // A stored value outside 1 to kMaxSumCount falls back to the count Zir587HistData holds; for
    // example, a stored 0 returns that count.
    if (stored < 1 || stored > Zir587HistData::kMaxSumCount) {
        qCDebug(zirBll) << Q_FUNC_INFO << "[587HistChart] SumCount in config.ini refused:" << stored << "(1 to"
                        << Zir587HistData::kMaxSumCount << "), using" << Zir587HistData::getSumCount();
        return Zir587HistData::getSumCount();
    }
    return stored;
}
