#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// One processor fault as the platform back end describes it. Fixed-size fields only: it is filled
// inside the fault handler, where nothing may allocate.
struct ZirCrashInfo
{
    static constexpr int kTextSize = 4096;
    static constexpr int kInstructionBytes = 16;
    static constexpr int kMaxRegisters = 40;
    static constexpr int kMaxFrames = 64;

    struct Register
    {
        const char *name;
        uint64_t value;
    };

    char osName[32];                 // "Windows", "Linux": the head of the first line
    char osVersion[kTextSize];       // the rest of the first line
    char processPath[kTextSize];
    bool hasException;
    uint64_t exceptionAddress;
    char modulePath[kTextSize];      // empty when no module holds the address
    uint32_t exceptionCode;
    bool hasAccess;                  // a memory access fault: kind and address are known
    bool accessWrite;
    uint64_t accessAddress;
    int instructionCount;            // bytes readable at the exception address (a prefix)
    unsigned char instruction[kInstructionBytes];
    int registerCount;               // shown four a row
    Register registers[kMaxRegisters];
    int frameCount;                  // the fault address first, then the return addresses
    uint64_t frames[kMaxFrames];
};

// Appends text to a fixed buffer, always NUL-terminated, cut at its end. Async-signal-safe.
class ZirCrashText
{
public:
    ZirCrashText(char *buffer, size_t size);

    ZirCrashText &text(const char *s);
    ZirCrashText &hex(uint64_t value, int digits);   // upper case, leading zeros
    // An address or register: 8 hex digits, or 16 when the value does not fit 8.
    ZirCrashText &address(uint64_t value);
    ZirCrashText &dec(int64_t value);
    size_t length() const { return m_length; }

private:
    void put(char c);

    char *m_buffer;
    size_t m_size;
    size_t m_length = 0;
};

// Writes the report text of the fault into buffer; returns its length. Async-signal-safe.
size_t formatCrashReport(const ZirCrashInfo &info, char *buffer, size_t size);
QString buildCrashReport(const ZirCrashInfo &info);

// The rest of the Windows version line: "6.2.9200, SP 0.0, Product Type 1". The build number is
// used whole on the NT platform (id 2), else only its low 16 bits.
size_t formatWindowsVersion(char *buffer, size_t size, uint32_t major, uint32_t minor, uint32_t build,
                            uint32_t platformId, uint32_t spMajor, uint32_t spMinor, uint32_t productType);

// The report file name "yyyy-MM-dd HH-mm-ss.dmp" of a local time given as seconds since
// 1970-01-01 00:00:00 on the local clock. Async-signal-safe.
size_t formatCrashFileName(char *buffer, size_t size, int64_t localSeconds);

// Installs the process-wide fault handler (platform back end).
void installCrashHandler();
// Takes the current UTC offset for the report file name, which the handler cannot ask for safely.
void refreshCrashClock();
