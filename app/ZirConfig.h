#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// The in-memory store of "./config.ini": sections of key=value lines, byte strings compared bytewise.
// Read once at start, written back once when the main window goes; GUI thread only.
class IniFile
{
public:
    using Section = QMap<QByteArray, QByteArray>;

    // Adds the lines of the file at path to the store (a leading UTF-8 byte-order mark is skipped);
    // false when the path is empty or the file can't be read.
    bool load(const QByteArray &path);
    // Writes the whole store to the path of the last load, atomically; false (and logged) on failure.
    bool save();

    // Splits one line at its first "=" (the value keeps any further "="); true when it yields a key.
    // Section lines update the carried current section.
    bool parseLine(const QByteArray &line, QByteArray &section, QByteArray &key, QByteArray &value);
    void setValue(const QByteArray &section, const QByteArray &key, const QByteArray &value);
    void remove(const QByteArray &section, const QByteArray &key);

    // The stored value, or def when the key is missing. A number that does not read (no number, or
    // one that is not finite) reads as def as well.
    QByteArray getString(const QByteArray &section, const QByteArray &key, const QByteArray &def) const;
    int getInt(const QByteArray &section, const QByteArray &key, int def) const;
    double getDouble(const QByteArray &section, const QByteArray &key, double def) const;
    bool getBool(const QByteArray &section, const QByteArray &key, bool def) const;

    QByteArray path() const { return m_path; }
    const QMap<QByteArray, Section> &sections() const { return m_sections; }
    void clear();

private:
    const QByteArray *find(const QByteArray &section, const QByteArray &key) const;

    QByteArray m_path;
    QMap<QByteArray, Section> m_sections;
    QByteArray m_currentSection; // parser state carried from line to line
};

// Blank (space, tab) trimming of a byte string, in place.
void ltrim(QByteArray &s);
void rtrim(QByteArray &s);
void trim(QByteArray &s);

// Numbers read as C's atoi (strtol, clamped to int) and atof (strtod) read them in the C locale,
// whatever the user's locale: leading white space skipped, the longest numeric prefix taken (atof
// also takes hexadecimal, "inf" and "nan"; an overflow reads as an infinity), no number gives 0.
// *ok (when given) is false when the text starts with no number, or with one that is not finite.
int iniToInt(const QByteArray &text, bool *ok = nullptr);
double iniToDouble(const QByteArray &text, bool *ok = nullptr);

// The one process-wide store (created on first use, before anything reads it).
IniFile &configIni();

bool loadConfig(const QString &path);
bool saveConfig();

// Typed accessors: get/set, the section, the key.
bool getGeneralShowMenuBar();
void setGeneralShowMenuBar(bool v);
// The config_boot value with which a KXM4417-family module keeps its settings permanently, as hexadecimal
// text ("0x" optional). False while the key is not set or holds no 32-bit hexadecimal number. An empty
// text removes the key.
bool getGeneralPersistMarker(quint32 *marker);
void setGeneralPersistMarker(const QString &hexText);
QString getRegistersFields();
// The access code of the login dialog; empty when unset. A secret: never log it.
QString getGeneralAccessCode();

int getLineChartFPS();
void setLineChartFPS(int v);
int getLineChartDataIdx();
void setLineChartDataIdx(int v);
int getLineChartPrecision();
void setLineChartPrecision(int v);
double getLineChartMaxValue();
void setLineChartMaxValue(double v);
double getLineChartMinValue();
void setLineChartMinValue(double v);
bool getDrawLineChartMax();
void setDrawLineChartMax(bool v);
bool getDrawLineChartMin();
void setDrawLineChartMin(bool v);
int getLineChartDataSaveStrategy();
void setLineChartDataSaveStrategy(int v);
bool getLineChartCalibration();
void setLineChartCalibration(bool v);
void setLineChartSampleCnt(int v);

int getHistChartFPS();
void setHistChartFPS(int v);
double getHistChartMaxValue();
void setHistChartMaxValue(double v);
double getHistChartMinValue();
void setHistChartMinValue(double v);
bool getHistChartDataSave();
void setHistChartDataSave(bool v);

double getHeatChartMinValue();
void setHeatChartMinValue(double v);
double getHeatChartMaxValue();
void setHeatChartMaxValue(double v);
QString getHeatChartMinColor();
void setHeatChartMinColor(const QString &v);
QString getHeatChartMaxColor();
void setHeatChartMaxColor(const QString &v);
QString getHeatChartMediumColor();
void setHeatChartMediumColor(const QString &v);
int getHeatChartFPS();
void setHeatChartFPS(int v);

double getSampleParamK();
double getSampleParamB();
int getSampleDataType();
void setSampleDataType(int v);

int get4417HeatChartSpadMode();
void set4417HeatChartSpadMode(int v);
int get4417HeatChartMask();
void set4417HeatChartMask(int v);
int get4417HeatChartMainValue();
void set4417HeatChartMainValue(int v);

int get587HistChartSpadMode();
void set587HistChartSpadMode(int v);
int get587HistChartZone();
void set587HistChartZone(int v);
int get587HistChartSumCount();
void set587HistChartSumCount(int v);

int get4417LineChartSpadMode();
void set4417LineChartSpadMode(int v);
int get4417LineChartZone();
void set4417LineChartZone(int v);
int get4417LineChartMask();
void set4417LineChartMask(int v);

int getFirmwareUpdatePacketSize();
