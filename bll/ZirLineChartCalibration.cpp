#include "bll/ZirLineChartCalibration.h"

#include "app/ZirConfig.h"
#include "app/ZirWorkbook.h"
#include "bll/ZirBllLog.h"

#include <QDebug>
#include <QFileInfo>

#include <cmath>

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
    for (int r = 2; m_workbook->hasCell(r, 1); ++r) {
        CalibrationSegment segment;
        segment.lo = m_workbook->read(r, 1).toInt();
        segment.hi = m_workbook->read(r, 2).toInt();
        segment.k = m_workbook->read(r, 3).toDouble();
        if (segment.k == 0.0 || !std::isfinite(segment.k))
            continue;
        segment.b = m_workbook->read(r, 4).toDouble();
        // A "nan" or "inf" text reads as that number: such a row would turn its distances into no number.
        if (!std::isfinite(segment.b))
            continue;
        m_segments.append(segment);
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
