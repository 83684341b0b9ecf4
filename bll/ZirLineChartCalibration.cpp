#include "bll/ZirLineChartCalibration.h"

#include "app/ZirConfig.h"
#include "app/ZirWorkbook.h"
#include "bll/ZirBllLog.h"

#include <QDebug>
#include <QFileInfo>
#include <QStringList>

#include <climits>
#include <cmath>

namespace {

// A bound (lo or hi) as QVariant::toInt reads it, numbers rounded to the nearest integer; false, with the
// reason, for a number beyond the int range, which toInt would wrap.
bool readBound(const QVariant &cell, int *bound, QString *why)
{
    bool number = false;
    const double d = cell.toDouble(&number);
    if (number && (std::isinf(d) || d <= double(INT_MIN) - 0.5 || d >= double(INT_MAX) + 0.5)) {
        const QString shown = cell.type() == QVariant::String ? cell.toString() : QString::number(d, 'g', 15);
        *why = QStringLiteral("bound %1 is beyond the int range").arg(shown);
        return false;
    }
    *bound = cell.toInt();
    return true;
}

} // namespace

bool ZirLineChartCalibration::Init(QString path)
{
    if (!getLineChartCalibration())
        return m_loaded;
    m_error.clear();
    if (m_loaded || !QFileInfo::exists(path)) {
        if (!m_loaded)
            m_error = QStringLiteral("%1: no such file").arg(path);
        m_loaded = false;
        qCDebug(zirBll) << Q_FUNC_INFO << "LineChartCalibration Init failed.";
        return false;
    }
    m_workbook.reset(new ZirWorkbook(path));
    m_segments.clear();
    if (!m_workbook->load()) {
        m_error = m_workbook->errorString();
        qCDebug(zirBll) << Q_FUNC_INFO << m_error;
        qCDebug(zirBll) << Q_FUNC_INFO << "LineChartCalibration Init failed.";
        return false;
    }
    QStringList refusedRows;
    for (int r = 2; m_workbook->hasCell(r, 1); ++r) {
        CalibrationSegment segment;
        QString why;
        if (!readBound(m_workbook->read(r, 1), &segment.lo, &why)
            || !readBound(m_workbook->read(r, 2), &segment.hi, &why)) {
            refusedRows << QStringLiteral("row %1: %2").arg(r).arg(why);
            qCDebug(zirBll) << Q_FUNC_INFO << path << refusedRows.last() << "- row skipped";
            continue;
        }
        segment.k = m_workbook->read(r, 3).toDouble();
        if (segment.k == 0.0 || !std::isfinite(segment.k))
            continue;
        segment.b = m_workbook->read(r, 4).toDouble();
        // A "nan" or "inf" text reads as that number: such a row would turn its distances into no number.
        if (!std::isfinite(segment.b))
            continue;
        m_segments.append(segment);
    }
    if (m_segments.isEmpty()) {
        // Calibration on without a single segment would leave every distance uncalibrated, the module's
        // K and B not applied either.
        m_error = QStringLiteral("%1: sheet \"%2\" holds no calibration segment from row 2 on")
                      .arg(path, m_workbook->currentSheetName());
        if (!refusedRows.isEmpty())
            m_error += QStringLiteral(" (%1)").arg(refusedRows.join(QStringLiteral("; ")));
        qCDebug(zirBll) << Q_FUNC_INFO << m_error;
        qCDebug(zirBll) << Q_FUNC_INFO << "LineChartCalibration Init failed.";
        return false;
    }
    m_loaded = true;
    return true;
}

bool ZirLineChartCalibration::isEnabled() const
{
    return m_loaded && getLineChartCalibration();
}

bool ZirLineChartCalibration::calibrate(double &x) const
{
    if (!m_loaded)
        return false;
    for (const CalibrationSegment &s : m_segments) {
        if (s.lo < x && x <= s.hi) {
            x = (x - s.b) / s.k;
            return true;
        }
    }
    return false;
}
