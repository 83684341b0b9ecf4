#pragma once

#include <QSharedPointer>
#include <QString>
#include <QVector>

class ZirWorkbook;

// One row of the line-calibration table: distances x with lo < x <= hi calibrate to (x - b) / k.
struct CalibrationSegment
{
    int lo = 0;
    int hi = 0;
    double k = 0.0;
    double b = 0.0;
};

// The line-calibration table read from a workbook ("./calibration.xlsx"): row 1 is a heading, then
// one segment a row (lo, hi, k, b in columns 1 to 4) until the first row without a column-1 cell;
// rows whose k is 0, or whose k or b is no finite number, are skipped, and so are rows with a bound
// beyond the int range (logged). A table that yields no segment is refused.
class ZirLineChartCalibration
{
public:
    // Loads the table when the line calibration is switched on in the configuration; false when it
    // is off (nothing read), already loaded, the file is missing or unreadable, or no segment is read.
    bool Init(QString path);
    // Loaded and switched on in the configuration (read at each call).
    bool isEnabled() const;
    // Replaces x by its calibrated value from the first segment that holds it; false (x unchanged)
    // when not loaded or no segment holds it.
    bool calibrate(double &x) const;

    QVector<CalibrationSegment> segments() const { return m_segments; }
    // Why the last Init found no table (a missing file, the reader's reason for refusing it, or a table
    // without a segment); empty after a load and when the calibration is switched off.
    QString errorString() const { return m_error; }

private:
    QVector<CalibrationSegment> m_segments;
    QSharedPointer<ZirWorkbook> m_workbook;
    bool m_loaded = false;
    QString m_error;
};
