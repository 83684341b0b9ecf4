// Fault handler of Windows: the process-wide unhandled-exception filter. The report is built into
// buffers prepared in advance and written to its file first; the "crashinfo" box follows on the GUI
// thread; then the process ends.
#include "app/ZirCrashReport.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

#include <atomic>
#include <cstring>

#include <windows.h>
#include <tlhelp32.h>

namespace {

// The report text is built into a static buffer of this size, so the filter allocates nothing
// while the process is failing; formatCrashReport gets it as the bound.
constexpr size_t kReportSize = 32768;
// Length of the wide path buffers in UTF-16 units; lstrcpynW and GetModuleFileNameW are both
// bounded by it.
constexpr DWORD kPathUnits = 260;

// Zeroed and refilled by fillInfo for the single report the process makes.
ZirCrashInfo s_info;
char s_report[kReportSize];
char s_fileName[64];
wchar_t s_wideFileName[64];
wchar_t s_widePath[kPathUnits];
// Set by installCrashHandler only when it runs on the application's thread; the message box
// appears only on the thread recorded here.
std::atomic<DWORD> s_guiThreadId{0};
// Raised by the first thread that enters the filter and never lowered, so at most one report is
// written per process.
std::atomic<bool> s_reporting{false};
// Tells a fault raised while the report is being built apart from a fault on another thread.
std::atomic<DWORD> s_reportingThreadId{0};

// The input must be terminated (length -1 converts the terminator too); any failure, a too-small
// buffer included, leaves an empty string instead of a partial one.
void toUtf8(const wchar_t *in, char *out, int size)
{
    if (WideCharToMultiByte(CP_UTF8, 0, in, -1, out, size, nullptr, nullptr) == 0)
        out[0] = '\0';
}

// Copies n bytes at address into out; an unreadable address gives false instead of a fault.
bool safeRead(uint64_t address, void *out, size_t n)
{
    // Reading through the system call makes an unmapped or protected page fail with false instead
    // of raising a new exception inside the filter; a short read (done < n) also counts as
    // failure.
    SIZE_T done = 0;
    return ReadProcessMemory(GetCurrentProcess(), reinterpret_cast<LPCVOID>(uintptr_t(address)), out, n, &done)
           && done == n;
}

// True only for committed memory with some execute protection; address 0 is rejected before the
// query. Return addresses of the stack walk are judged with it.
bool isCode(uint64_t address)
{
    MEMORY_BASIC_INFORMATION mbi;
    if (address == 0 || VirtualQuery(reinterpret_cast<LPCVOID>(uintptr_t(address)), &mbi, sizeof mbi) == 0)
        return false;
    const DWORD exec = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return mbi.State == MEM_COMMIT && (mbi.Protect & exec) != 0;
}

#if defined(_MSC_VER)
#pragma warning(push)
#pragma warning(disable : 4996) // GetVersionExW
#endif
// Fills osName and osVersion of s_info from the version the system reports.
void windowsVersionText()
{
    std::memcpy(s_info.osName, "Windows", sizeof "Windows");
    OSVERSIONINFOEXW version;
    ZeroMemory(&version, sizeof version);
    version.dwOSVersionInfoSize = sizeof version;
    // The extended structure is asked for first; if it is refused, the call is repeated with the
    // basic size, and the service pack and product type fields then stay zero from ZeroMemory.
    if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW *>(&version))) {
        ZeroMemory(&version, sizeof version);
        version.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
        GetVersionExW(reinterpret_cast<OSVERSIONINFOW *>(&version));
    }
    formatWindowsVersion(s_info.osVersion, sizeof s_info.osVersion, version.dwMajorVersion, version.dwMinorVersion,
                         version.dwBuildNumber, version.dwPlatformId, version.wServicePackMajor,
                         version.wServicePackMinor, version.wProductType);
}
#if defined(_MSC_VER)
#pragma warning(pop)
#endif

// The full path of the first loaded module whose range holds the address; empty when none does.
void moduleNameForAddress(uint64_t address, uint64_t *base)
{
    // Cleared first, so a failed snapshot or an address outside every module gives an empty path
    // and base 0.
    s_info.modulePath[0] = '\0';
    *base = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    MODULEENTRY32W entry;
    // dwSize must be set before Module32FirstW, or the enumeration fails.
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32FirstW(snapshot, &entry); more; more = Module32NextW(snapshot, &entry)) {
        const uint64_t start = uint64_t(uintptr_t(entry.modBaseAddr));
        // The range is half-open: a module at 0x400000 of size 0x10000 holds 0x40FFFF but not
        // 0x410000.
        if (address >= start && address < start + entry.modBaseSize) {
            // Copied through the static wide buffer, then converted; a path too long for
            // modulePath becomes empty in toUtf8.
            lstrcpynW(s_widePath, entry.szExePath, int(kPathUnits));
            toUtf8(s_widePath, s_info.modulePath, int(sizeof s_info.modulePath));
            *base = start;
            break;
        }
    }
    // Reached on both the found and the not-found path; only a failed snapshot returns without a
    // handle to close.
    CloseHandle(snapshot);
}

// The frame-pointer chain: the fault address first, then each readable record above the previous
// one whose return address lies in executable memory, at most the frames the report holds.
void callStackText(uint64_t faultAddress, uint64_t fp)
{
    s_info.frameCount = 0;
    // Frame 0 is always the fault address, so the list is never empty even when no frame pointer
    // is known.
    s_info.frames[s_info.frameCount++] = faultAddress;
    uint64_t previous = 0;
    // Each frame pointer must lie above the previous one, as the stack grows downward; this ends
    // loops and chains that turn back. The first pass accepts any nonzero fp, and fp 0 stops at
    // once.
    while (s_info.frameCount < ZirCrashInfo::kMaxFrames && fp > previous) {
        // [0] is the caller's saved frame pointer, [1] the return address stored just above it.
        uintptr_t record[2];
        // An unreadable record or a return address outside executable memory ends the walk, and
        // the frames gathered so far are kept. Example: records at 0x1000 then 0x1040 are
        // followed, but if 0x1040 points back to 0x1020 the loop stops.
        if (!safeRead(fp, record, sizeof record) || !isCode(record[1]))
            return;
        s_info.frames[s_info.frameCount++] = record[1];
        previous = fp;
        fp = record[0];
    }
}

// Registers past kMaxRegisters are dropped without notice.
void addRegister(const char *name, uint64_t value)
{
    if (s_info.registerCount < ZirCrashInfo::kMaxRegisters)
        s_info.registers[s_info.registerCount++] = {name, value};
}

// Returns the frame pointer register for the stack walk; on other architectures it records nothing
// and returns 0, so the stack holds only the fault address.
uint64_t fillRegisters(const CONTEXT *c)
{
#if defined(_M_IX86)
    // The comma operators only sequence the calls.
    addRegister("EAX", c->Eax), addRegister("EBX", c->Ebx), addRegister("ECX", c->Ecx), addRegister("EDX", c->Edx);
    addRegister("ESI", c->Esi), addRegister("EDI", c->Edi), addRegister("ESP", c->Esp), addRegister("EBP", c->Ebp);
    addRegister("EIP", c->Eip), addRegister("EFlags", c->EFlags);
    return c->Ebp;
#elif defined(_M_X64)
    addRegister("RAX", c->Rax), addRegister("RBX", c->Rbx), addRegister("RCX", c->Rcx), addRegister("RDX", c->Rdx);
    addRegister("RSI", c->Rsi), addRegister("RDI", c->Rdi), addRegister("RSP", c->Rsp), addRegister("RBP", c->Rbp);
    addRegister("R8", c->R8), addRegister("R9", c->R9), addRegister("R10", c->R10), addRegister("R11", c->R11);
    addRegister("R12", c->R12), addRegister("R13", c->R13), addRegister("R14", c->R14), addRegister("R15", c->R15);
    addRegister("RIP", c->Rip), addRegister("EFlags", c->EFlags);
    return c->Rbp;
#else
    (void)c;
    return 0;
#endif
}

void fillInfo(EXCEPTION_POINTERS *pointers)
{
    // Everything starts from zero, so counts, flags and strings need no other reset.
    ZeroMemory(&s_info, sizeof s_info);
    windowsVersionText();
    if (GetModuleFileNameW(nullptr, s_widePath, kPathUnits) == 0)
        s_widePath[0] = L'\0';
    toUtf8(s_widePath, s_info.processPath, int(sizeof s_info.processPath));
    // Without an exception record the report still has the OS and process path, but hasException
    // stays false and no registers, bytes or frames are gathered.
    if (!pointers || !pointers->ExceptionRecord)
        return;
    const EXCEPTION_RECORD *record = pointers->ExceptionRecord;
    s_info.hasException = true;
    s_info.exceptionAddress = uint64_t(uintptr_t(record->ExceptionAddress));
    uint64_t base = 0;
    moduleNameForAddress(s_info.exceptionAddress, &base);
    s_info.exceptionCode = record->ExceptionCode;
    // For an access violation, parameter 0 is the kind of access (0 means read, any other value
    // sets accessWrite) and parameter 1 the address touched.
    if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2) {
        s_info.hasAccess = true;
        s_info.accessWrite = record->ExceptionInformation[0] != 0;
        s_info.accessAddress = uint64_t(record->ExceptionInformation[1]);
    }
    // Read one byte at a time, so an instruction at the end of a readable page yields its readable
    // prefix: with 3 readable bytes, instructionCount is 3.
    for (int i = 0; i < ZirCrashInfo::kInstructionBytes; ++i) {
        if (!safeRead(s_info.exceptionAddress + uint64_t(i), &s_info.instruction[i], 1))
            break;
        s_info.instructionCount = i + 1;
    }
    // Without a context record fp is 0 and the stack holds only the fault address.
    const uint64_t fp = pointers->ContextRecord ? fillRegisters(pointers->ContextRecord) : 0;
    callStackText(s_info.exceptionAddress, fp);
}

void writeReportFile(size_t length)
{
    // Seconds on the local clock since 1970, from the 100 ns units since 1601 of the local time.
    SYSTEMTIME local;
    GetLocalTime(&local);
    FILETIME stamp;
    SystemTimeToFileTime(&local, &stamp);
    // Example: 116444736000000000 units (the start of 1970) divided by 10,000,000 gives
    // 11644473600 seconds, and the subtraction gives 0.
    const int64_t units = (int64_t(stamp.dwHighDateTime) << 32) | stamp.dwLowDateTime;
    formatCrashFileName(s_fileName, sizeof s_fileName, units / 10000000 - 11644473600LL);
    // Each byte of the whole buffer, terminator included, is widened to one UTF-16 unit; the name
    // is relative, so the file lands in the current directory.
    for (size_t i = 0; i < sizeof s_fileName; ++i)
        s_wideFileName[i] = wchar_t(static_cast<unsigned char>(s_fileName[i]));
    // OPEN_ALWAYS with FILE_APPEND_DATA creates the file or appends to it; if it cannot be opened,
    // no file is written and the box still follows.
    HANDLE file = CreateFileW(s_wideFileName, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, s_report, DWORD(length), &written, nullptr);
    // The line break separates reports that end up in the same file.
    WriteFile(file, "\r\n", 2, &written, nullptr);
    CloseHandle(file);
}

// The file is written before the box, so the report exists even if the box never appears.
// Returning EXCEPTION_EXECUTE_HANDLER ends the process without the system's error dialog.
LONG WINAPI crashExceptionFilter(EXCEPTION_POINTERS *pointers)
{
    // exchange returns the previous value, so only the first thread sees false and goes on to
    // build the report.
    if (s_reporting.exchange(true)) {
        // A fault inside the report ends the process at once; another thread waits for the report.
        if (s_reportingThreadId.load() == GetCurrentThreadId())
            return EXCEPTION_EXECUTE_HANDLER;
        // Other faulting threads sleep until the first thread's return ends the process.
        Sleep(INFINITE);
    }
    s_reportingThreadId.store(GetCurrentThreadId());
    fillInfo(pointers);
    const size_t length = formatCrashReport(s_info, s_report, sizeof s_report);
    writeReportFile(length);
    // The box is shown only on the GUI thread, as QMessageBox needs it; a fault on another thread
    // leaves only the file.
    if (GetCurrentThreadId() == s_guiThreadId.load()) {
        QMessageBox::critical(nullptr, QStringLiteral("crashinfo"), QString::fromUtf8(s_report, int(length)),
                              QMessageBox::Ok);
    }
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

// Nothing to refresh here: the file name's time is read with GetLocalTime at fault time.
void refreshCrashClock() {}

// The GUI thread is recorded only when this runs on the application's thread after
// QCoreApplication exists; otherwise faults give the file without the box. The filter replaces any
// earlier process-wide one.
void installCrashHandler()
{
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        s_guiThreadId.store(GetCurrentThreadId());
    SetUnhandledExceptionFilter(crashExceptionFilter);
}
