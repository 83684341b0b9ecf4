/*
 * Keeps the program's settings in an in-memory INI store and offers typed getters and setters over
 * it. load reads the file line by line. parseLine carries the current section from line to line
 * and splits key=value lines, setValue puts each non-empty pair into a map of sections, and save
 * writes the whole map back with CRLF line ends. Numbers are read through the C-locale strtol and
 * strtod wrappers, so the user's locale does not change how a stored value parses. Every typed
 * accessor goes through the one store of configIni, so setters change only memory until save runs.
 */
#include "app/ZirConfig.h"

#include "app/ZirCLocale.h"
#include "app/ZirUtils.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>

#include <climits>
#include <cmath>

namespace {

// Only space and tab count as blanks; load has already cut the line end, and any other white space
// stays part of a key or value.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

void ltrim(QByteArray &s)
{
    int i = 0;
    while (i < s.size() && isBlank(s.at(i)))
        ++i;
    // An all-blank string ends with i equal to its size and becomes empty.
    s.remove(0, i);
}

void rtrim(QByteArray &s)
{
    int n = s.size();
    while (n > 0 && isBlank(s.at(n - 1)))
        --n;
    s.truncate(n);
}

void trim(QByteArray &s)
{
    rtrim(s);
    ltrim(s);
}

int iniToInt(const QByteArray &text, bool *ok)
{
    // atoi reads as strtol does; a value beyond int keeps to the nearest int.
    const long v = zirStrtolC(text, ok);
    // Where long is 64 bits, "3000000000" reads as 3000000000 and clamps to INT_MAX with *ok still
    // true; where long is 32 bits, strtol itself saturates at LONG_MAX, which then equals INT_MAX.
    return int(qBound<long>(INT_MIN, v, INT_MAX));
}

double iniToDouble(const QByteArray &text, bool *ok)
{
    const double v = zirStrtodC(text, ok);
    // "inf", "nan" or "1e999" (an overflow to infinity) set *ok false, so getDouble falls back to
    // its default; without ok the non-finite value is returned as read.
    if (ok && !std::isfinite(v))
        *ok = false;
    return v;
}

void IniFile::clear()
{
    m_path.clear();
    m_sections.clear();
    m_currentSection.clear();
}

bool IniFile::load(const QByteArray &path)
{
    // An empty path returns before m_path changes, so save keeps writing to the earlier path.
    if (path.isEmpty())
        return false;
    // m_path is set before the open, so even when the file can't be read, a later save creates the
    // file at this path.
    m_path = path;
    QFile file(QString::fromUtf8(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Editors on Windows start a UTF-8 file with a byte-order mark; it is no part of the first line.
    static const char bom[] = "\xEF\xBB\xBF";
    // peek does not consume, so a file without the mark is read from its first byte.
    if (file.peek(3) == QByteArray::fromRawData(bom, 3))
        file.skip(3);
    // m_currentSection is not reset here: lines before this file's first header go to the section
    // the store saw last, or are dropped when there is none.
    QByteArray section, key, value;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        // readLine keeps the line end; stripping "\n" and then "\r" handles both LF and CRLF
        // files, while a CR inside a line stays.
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        if (parseLine(line, section, key, value))
            setValue(section, key, value);
    }
    return true;
}

bool IniFile::parseLine(const QByteArray &rawLine, QByteArray &section, QByteArray &key, QByteArray &value)
{
    QByteArray line = rawLine;
    trim(line);
    if (line.isEmpty())
        return false;
    // A header such as "[ ]" trims to an empty section name, so key lines after it are dropped
    // until the next header.
    if (line.startsWith('[') && line.endsWith(']') && line.size() >= 2) {
        m_currentSection = line.mid(1, line.size() - 2);
        trim(m_currentSection);
        // Header lines return false, so load stores nothing for them.
        return false;
    }
    if (m_currentSection.isEmpty())
        return false;

    // The key ends at the first "="; the value is the whole rest of the line.
    const int eq = line.indexOf('=');
    // For "a = b=c" the key is "a" and the value "b=c" after trimming; a line with no "=" becomes
    // a key with an empty value.
    key = eq < 0 ? line : line.left(eq);
    value = eq < 0 ? QByteArray() : line.mid(eq + 1);
    section = m_currentSection;
    trim(key);
    trim(value);
    return true;
}

void IniFile::setValue(const QByteArray &section, const QByteArray &key, const QByteArray &value)
{
    // operator[] creates the section before the empty check, so a section whose only key lines
    // lack a value still exists, and save writes its header.
    Section &s = m_sections[section];
    // An empty value does not erase a key set earlier; setGeneralPersistMarker calls remove for
    // that case.
    if (key.isEmpty() || value.isEmpty())
        return;
    s.insert(key, value);
}

void IniFile::remove(const QByteArray &section, const QByteArray &key)
{
    // Removing from a missing section does nothing, and a section emptied here stays in the map,
    // so save still writes its header.
    const auto it = m_sections.find(section);
    if (it != m_sections.end())
        it->remove(key);
}

bool IniFile::save()
{
    const QString fileName = QString::fromUtf8(m_path);
    if (fileName.isEmpty()) {
        qCritical() << Q_FUNC_INFO << "no configuration path to save to";
        return false;
    }
    QByteArray out;
    // QMap iterates in bytewise key order, so sections and keys come out sorted rather than in
    // file order; blank and value-less lines of the loaded file are not kept.
    for (auto s = m_sections.cbegin(); s != m_sections.cend(); ++s) {
        out += '[' + s.key() + "]\r\n";
        for (auto k = s->cbegin(); k != s->cend(); ++k)
            out += k.key() + '=' + k.value() + "\r\n";
        out += "\r\n";
    }
    // Write to a temporary file and rename it over the old one, so a failed save leaves the old file whole.
    QSaveFile file(fileName);
    // After a failed open or a short write, commit is skipped, and the uncommitted QSaveFile
    // discards its temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size() || !file.commit()) {
        qCritical() << Q_FUNC_INFO << "save config failed, path:" << fileName << file.errorString();
        return false;
    }
    return true;
}

const QByteArray *IniFile::find(const QByteArray &section, const QByteArray &key) const
{
    const auto s = m_sections.constFind(section);
    if (s == m_sections.cend())
        return nullptr;
    const auto k = s->constFind(key);
    // The pointer refers into the map and stays valid only until the store is next changed.
    return k == s->cend() ? nullptr : &k.value();
}

QByteArray IniFile::getString(const QByteArray &section, const QByteArray &key, const QByteArray &def) const
{
    const QByteArray *v = find(section, key);
    return v ? *v : def;
}

int IniFile::getInt(const QByteArray &section, const QByteArray &key, int def) const
{
    const QByteArray *v = find(section, key);
    if (!v)
        return def;
    bool ok = false;
    const int n = iniToInt(*v, &ok);
    // "12abc" yields 12; "abc" yields def because nothing was parsed.
    return ok ? n : def;
}

double IniFile::getDouble(const QByteArray &section, const QByteArray &key, double def) const
{
    const QByteArray *v = find(section, key);
    if (!v)
        return def;
    bool ok = false;
    const double d = iniToDouble(*v, &ok);
    return ok ? d : def;
}

bool IniFile::getBool(const QByteArray &section, const QByteArray &key, bool def) const
{
    const QByteArray *v = find(section, key);
    // Only the exact bytes "true" read as true: "True", "1" or "yes" read as false, not as def.
    return v ? *v == "true" : def;
}

IniFile &configIni()
{
    // Built on the first call; C++ makes that initialisation thread-safe, and the object lives
    // until static destruction.
    static IniFile store;
    return store;
}

bool loadConfig(const QString &path) { return configIni().load(path.toUtf8()); }

bool saveConfig() { return configIni().save(); }

namespace {

int readInt(const char *section, const char *key, int def) { return configIni().getInt(section, key, def); }
double readDouble(const char *section, const char *key, double def)
{
    return configIni().getDouble(section, key, def);
}
bool readBool(const char *section, const char *key, bool def) { return configIni().getBool(section, key, def); }
QString readText(const char *section, const char *key, const char *def)
{
    return QString::fromUtf8(configIni().getString(section, key, def));
}

void writeInt(const char *section, const char *key, int v)
{
    configIni().setValue(section, key, QByteArray::number(v, 10));
}
void writeDouble(const char *section, const char *key, double v)
{
    // QString::number ignores the user's locale and writes "." as the decimal point, matching the
    // C-locale strtod in getDouble; with 6 significant digits, 65535.0 gives "65535", 0.1234567
    // gives "0.123457" and 1234567.0 gives "1.23457e+06".
    configIni().setValue(section, key, QString::number(v, 'g', 6).toUtf8());
}
void writeBool(const char *section, const char *key, bool v)
{
    // readBool checks only for "true", so "false" is simply any other text.
    configIni().setValue(section, key, v ? "true" : "false");
}
void writeText(const char *section, const char *key, const QString &v)
{
    configIni().setValue(section, key, v.toUtf8());
}

} // namespace

bool getGeneralShowMenuBar() { return readBool("General", "ShowMenuBar", false); }
void setGeneralShowMenuBar(bool v) { writeBool("General", "ShowMenuBar", v); }
bool getGeneralPersistMarker(quint32 *marker)
{
    return parseHexNumber(readText("General", "PersistMarker", ""), marker);
}
void setGeneralPersistMarker(const QString &hexText)
{
    // Removal is needed here because setValue ignores an empty value and would leave the old
    // marker in place.
    if (hexText.isEmpty())
        configIni().remove("General", "PersistMarker");
    else
        writeText("General", "PersistMarker", hexText);
}
QString getRegistersFields() { return readText("Registers", "fields", ""); }
QString getGeneralAccessCode() { return readText("General", "AccessCode", ""); }

int getLineChartFPS() { return readInt("LineChart", "FPS", 10); }
void setLineChartFPS(int v) { writeInt("LineChart", "FPS", v); }
int getLineChartDataIdx() { return readInt("LineChart", "DataIdx", 3); }
void setLineChartDataIdx(int v) { writeInt("LineChart", "DataIdx", v); }
int getLineChartPrecision() { return readInt("LineChart", "Precision", 0); }
void setLineChartPrecision(int v) { writeInt("LineChart", "Precision", v); }
double getLineChartMaxValue() { return readDouble("LineChart", "MaxValue", 65535); }
void setLineChartMaxValue(double v) { writeDouble("LineChart", "MaxValue", v); }
double getLineChartMinValue() { return readDouble("LineChart", "MinValue", 0); }
void setLineChartMinValue(double v) { writeDouble("LineChart", "MinValue", v); }
bool getDrawLineChartMax() { return readBool("LineChart", "DrawLineChartMax", true); }
void setDrawLineChartMax(bool v) { writeBool("LineChart", "DrawLineChartMax", v); }
bool getDrawLineChartMin() { return readBool("LineChart", "DrawLineChartMin", true); }
void setDrawLineChartMin(bool v) { writeBool("LineChart", "DrawLineChartMin", v); }
int getLineChartDataSaveStrategy() { return readInt("LineChart", "DataSaveStrategy", 0); }
void setLineChartDataSaveStrategy(int v) { writeInt("LineChart", "DataSaveStrategy", v); }
bool getLineChartCalibration() { return readBool("LineChart", "Calibration", false); }
void setLineChartCalibration(bool v) { writeBool("LineChart", "Calibration", v); }
void setLineChartSampleCnt(int v) { writeInt("LineChart", "SampleCnt", v); }

int getHistChartFPS() { return readInt("HistChart", "FPS", 10); }
void setHistChartFPS(int v) { writeInt("HistChart", "FPS", v); }
double getHistChartMaxValue() { return readDouble("HistChart", "MaxValue", 65535); }
void setHistChartMaxValue(double v) { writeDouble("HistChart", "MaxValue", v); }
double getHistChartMinValue() { return readDouble("HistChart", "MinValue", 0); }
void setHistChartMinValue(double v) { writeDouble("HistChart", "MinValue", v); }
bool getHistChartDataSave() { return readBool("HistChart", "DataSave", false); }
void setHistChartDataSave(bool v) { writeBool("HistChart", "DataSave", v); }

double getHeatChartMinValue() { return readDouble("HeatChart", "MinValue", 0); }
void setHeatChartMinValue(double v) { writeDouble("HeatChart", "MinValue", v); }
double getHeatChartMaxValue() { return readDouble("HeatChart", "MaxValue", 1000); }
void setHeatChartMaxValue(double v) { writeDouble("HeatChart", "MaxValue", v); }
QString getHeatChartMinColor() { return readText("HeatChart", "MinColor", "#000000"); }
void setHeatChartMinColor(const QString &v) { writeText("HeatChart", "MinColor", v); }
QString getHeatChartMaxColor() { return readText("HeatChart", "MaxColor", "#ffffff"); }
void setHeatChartMaxColor(const QString &v) { writeText("HeatChart", "MaxColor", v); }
QString getHeatChartMediumColor() { return readText("HeatChart", "MediumColor", "#00a685"); }
void setHeatChartMediumColor(const QString &v) { writeText("HeatChart", "MediumColor", v); }
// Stored as a number that may carry a fraction; read as double and truncated toward zero.
int getHeatChartFPS()
{
    // "12.9" gives 12, "-0.5" gives 0, and "3e9" lies beyond INT_MAX and gives 0; a stored "inf"
    // never gets here because getDouble returns the default 10 for it.
    const double fps = readDouble("HeatChart", "FPS", 10);
    if (!(fps > INT_MIN && fps < INT_MAX)) // values outside int range
        return 0;
    return int(fps);
}
void setHeatChartFPS(int v) { writeInt("HeatChart", "FPS", v); }

double getSampleParamK() { return readDouble("Sample", "ParamK", 1); }
double getSampleParamB() { return readDouble("Sample", "ParamB", 0); }
int getSampleDataType() { return readInt("Sample", "DataType", 3); }
void setSampleDataType(int v) { writeInt("Sample", "DataType", v); }

int get4417HeatChartSpadMode() { return readInt("4417HeatChart", "SpadMode", 9); }
void set4417HeatChartSpadMode(int v) { writeInt("4417HeatChart", "SpadMode", v); }
int get4417HeatChartMask() { return readInt("4417HeatChart", "Mask", 0x8800); }
void set4417HeatChartMask(int v) { writeInt("4417HeatChart", "Mask", v); }
int get4417HeatChartMainValue() { return readInt("4417HeatChart", "MainValue", 2048); }
void set4417HeatChartMainValue(int v) { writeInt("4417HeatChart", "MainValue", v); }

int get587HistChartSpadMode() { return readInt("587HistChart", "SpadMode", 9); }
void set587HistChartSpadMode(int v) { writeInt("587HistChart", "SpadMode", v); }
int get587HistChartZone() { return readInt("587HistChart", "Zone", 0); }
void set587HistChartZone(int v) { writeInt("587HistChart", "Zone", v); }
int get587HistChartSumCount() { return readInt("587HistChart", "SumCount", 16); }
void set587HistChartSumCount(int v) { writeInt("587HistChart", "SumCount", v); }

int get4417LineChartSpadMode() { return readInt("4417LineChart", "SpadMode", 9); }
void set4417LineChartSpadMode(int v) { writeInt("4417LineChart", "SpadMode", v); }
int get4417LineChartZone() { return readInt("4417LineChart", "Zone", 0); }
void set4417LineChartZone(int v) { writeInt("4417LineChart", "Zone", v); }
int get4417LineChartMask() { return readInt("4417LineChart", "Mask", 2048); }
void set4417LineChartMask(int v) { writeInt("4417LineChart", "Mask", v); }

int getFirmwareUpdatePacketSize() { return readInt("FirmwareUpdate", "PacketSize", 2048); }
