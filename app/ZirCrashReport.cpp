/*
 * Formats a crash report, a Windows version line and a dump file name into caller-given buffers
 * without allocating. Every piece goes through ZirCrashText, which appends characters to a fixed
 * buffer and keeps it NUL-terminated. Numbers are turned into text by hand-written hex and decimal
 * loops. buildCrashReport is the one allocating wrapper, for use outside the fault handler.
 */
#include "app/ZirCrashReport.h"

ZirCrashText::ZirCrashText(char *buffer, size_t size) : m_buffer(buffer), m_size(size)
{
    // With size 0 the buffer is never written, and put drops every character.
    if (m_size > 0)
        m_buffer[0] = '\0';
}

void ZirCrashText::put(char c)
{
    // One byte stays for the terminating NUL: a buffer of size 4 holds at most 3 characters, and
    // later characters are dropped, not wrapped.
    if (m_length + 1 >= m_size)
        return;
    m_buffer[m_length++] = c;
    m_buffer[m_length] = '\0';
}

ZirCrashText &ZirCrashText::text(const char *s)
{
    while (s && *s)
        put(*s++);
    return *this;
}

ZirCrashText &ZirCrashText::hex(uint64_t value, int digits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    char out[16];
    int n = 0;
    do {
        out[n++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0 && n < 16);
    while (n < digits && n < 16)
        out[n++] = '0';
    while (n > 0)
        put(out[--n]);
    return *this;
}

ZirCrashText &ZirCrashText::address(uint64_t value)
{
    // 0x1000 prints as "00001000", and 0x100000000 as "0000000100000000".
    return hex(value, value > 0xFFFFFFFFu ? 16 : 8);
}

ZirCrashText &ZirCrashText::dec(int64_t value)
{
    char out[20];
    int n = 0;
    // Negating in unsigned arithmetic gives the magnitude of INT64_MIN, 9223372036854775808,
    // without signed overflow; its 19 digits fit out[20].
    uint64_t magnitude = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
    do {
        out[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        put('-');
    while (n > 0)
        put(out[--n]);
    return *this;
}

size_t formatCrashReport(const ZirCrashInfo &info, char *buffer, size_t size)
{
    ZirCrashText t(buffer, size);
    t.text(info.osName).text(":  ").text(info.osVersion).text("\n");
    t.text("Process:  ").text(info.processPath).text("\n");
    if (info.hasException) {
        t.text("Exception Addr:  ").address(info.exceptionAddress).text("  ");
        if (info.modulePath[0] != '\0')
            t.text(" Module: ").text(info.modulePath);
        t.text("\nException Code:  ").hex(info.exceptionCode, 8).text("\n");
        if (info.hasAccess)
            t.text(info.accessWrite ? "Write" : "Read").text(" Address:  ").address(info.accessAddress).text("\n");
        t.text("Instruction: ");
        for (int i = 0; i < ZirCrashInfo::kInstructionBytes; ++i) {
            if (i < info.instructionCount)
                t.text(" ").hex(info.instruction[i], 2);
            else
                t.text(" ??");
        }
        t.text("\nRegisters: ");
        // Clamping keeps the loops inside the arrays, and a negative count prints nothing.
        const int registers = info.registerCount < ZirCrashInfo::kMaxRegisters ? info.registerCount
                                                                               : ZirCrashInfo::kMaxRegisters;
        for (int i = 0; i < registers; ++i) {
            // Registers 0, 4, 8 and so on start a new row; the others follow two spaces apart.
            t.text(i % 4 == 0 ? "\n" : "  ").text(info.registers[i].name).text(": ").address(info.registers[i].value);
        }
    }
    t.text("\nCall Stack:");
    const int frames = info.frameCount < ZirCrashInfo::kMaxFrames ? info.frameCount : ZirCrashInfo::kMaxFrames;
    for (int i = 0; i < frames; ++i)
        t.text(" ").address(info.frames[i]).text("  ");
    return t.length();
}

QString buildCrashReport(const ZirCrashInfo &info)
{
    static constexpr size_t kSize = 32768;
    QByteArray text(int(kSize), '\0');
    const size_t length = formatCrashReport(info, text.data(), kSize);
    // Cutting at the returned length drops the unused NUL bytes before the conversion.
    text.truncate(int(length));
    return QString::fromUtf8(text);
}

size_t formatWindowsVersion(char *buffer, size_t size, uint32_t major, uint32_t minor, uint32_t build,
                            uint32_t platformId, uint32_t spMajor, uint32_t spMinor, uint32_t productType)
{
    ZirCrashText t(buffer, size);
    t.dec(major).text(".").dec(minor).text(".").dec(platformId == 2 ? build : (build & 0xFFFFu));
    t.text(", SP ").dec(spMajor).text(".").dec(spMinor).text(", Product Type ").dec(productType);
    return t.length();
}

size_t formatCrashFileName(char *buffer, size_t size, int64_t localSeconds)
{
    // Civil date from a day count (proleptic Gregorian calendar).
    int64_t days = localSeconds / 86400;
    // Division truncates toward zero, so a negative time moves to the previous day: -1 becomes day
    // -1, second 86399, printed as 23-59-59. For 0, z is 719468, era 4, dayOfEra 135080, yearOfEra
    // 369, dayOfYear 306 and mp 10, so the day is 1, the month 1, and the year 369 + 1600 + 1 =
    // 1970.
    int64_t secondOfDay = localSeconds % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // mp counts months from March (0 is March, 10 and 11 are January and February), which is why
    // year adds 1 when month is 2 or less.
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    ZirCrashText t(buffer, size);
    // Pads to two digits: 5 prints as "05"; larger values print in full.
    auto two = [&t](int64_t v) {
        if (v < 10)
            t.text("0");
        t.dec(v);
    };
    t.dec(year).text("-");
    two(month);
    t.text("-");
    two(day);
    t.text(" ");
    two(secondOfDay / 3600);
    t.text("-");
    two(secondOfDay / 60 % 60);
    t.text("-");
    two(secondOfDay % 60);
    t.text(".dmp");
    return t.length();
}
