// Fault handler of Linux: SIGSEGV, SIGBUS, SIGFPE and SIGILL, on an alternate signal stack.
// The report is built into buffers prepared in advance and written to its file with
// async-signal-safe calls only; the "crashinfo" box follows on the GUI thread, then the signal's
// default action ends the process.
#include "app/ZirCrashReport.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

#include <atomic>
#include <cstring>
#include <ctime>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr size_t kAltStackSize = 4u << 20; // room for the message box as well
constexpr size_t kReportSize = 32768;

ZirCrashInfo s_info;
char s_report[kReportSize];
char s_fileName[64];
void *s_unwound[ZirCrashInfo::kMaxFrames + 8];
int s_probe[2] = {-1, -1};        // a pipe through which memory is read without faulting
std::atomic<long> s_utcOffset{0};
std::atomic<long> s_guiTid{0};
std::atomic<long> s_reportingTid{0};
std::atomic<bool> s_reporting{false};
volatile sig_atomic_t s_inUnwind = 0;
sigjmp_buf s_unwindExit;

long currentTid()
{
    return long(syscall(SYS_gettid));
}

// Copies n bytes at address into out without touching them directly: the kernel reports an
// unreadable address as an error instead of a fault.
bool safeRead(uint64_t address, void *out, size_t n)
{
    if (s_probe[1] < 0 || n > 64)
        return false;
    if (syscall(SYS_write, s_probe[1], reinterpret_cast<const void *>(uintptr_t(address)), n) != long(n))
        return false;
    return syscall(SYS_read, s_probe[0], out, n) == long(n);
}

void copyText(char *out, size_t size, const char *in)
{
    ZirCrashText(out, size).text(in);
}

void fillModule(uint64_t address)
{
    s_info.modulePath[0] = '\0';
    Dl_info dl;
    if (address == 0 || dladdr(reinterpret_cast<void *>(uintptr_t(address)), &dl) == 0 || !dl.dli_fname)
        return;
    // The loader names the main program by its argv[0]; the report wants its full path.
    copyText(s_info.modulePath, sizeof s_info.modulePath,
             dl.dli_fname[0] == '/' ? dl.dli_fname : s_info.processPath);
}

void addRegister(const char *name, uint64_t value)
{
    if (s_info.registerCount < ZirCrashInfo::kMaxRegisters)
        s_info.registers[s_info.registerCount++] = {name, value};
}

// Program counter, frame pointer, registers and access kind from the thread's context.
void fillContext(const ucontext_t *uc, uint64_t *pc, uint64_t *fp, bool *write)
{
    *pc = 0;
    *fp = 0;
    *write = false;
#if defined(__x86_64__)
    const greg_t *g = uc->uc_mcontext.gregs;
    static const struct { const char *name; int index; } kRegs[] = {
        {"RAX", REG_RAX}, {"RBX", REG_RBX}, {"RCX", REG_RCX}, {"RDX", REG_RDX},
        {"RSI", REG_RSI}, {"RDI", REG_RDI}, {"RSP", REG_RSP}, {"RBP", REG_RBP},
        {"R8", REG_R8},   {"R9", REG_R9},   {"R10", REG_R10}, {"R11", REG_R11},
        {"R12", REG_R12}, {"R13", REG_R13}, {"R14", REG_R14}, {"R15", REG_R15},
        {"RIP", REG_RIP}, {"EFlags", REG_EFL}};
    for (const auto &r : kRegs)
        addRegister(r.name, uint64_t(g[r.index]));
    *pc = uint64_t(g[REG_RIP]);
    *fp = uint64_t(g[REG_RBP]);
    *write = (g[REG_ERR] & 2) != 0; // page-fault error code: bit 1 set for a write
#elif defined(__i386__)
    const greg_t *g = uc->uc_mcontext.gregs;
    static const struct { const char *name; int index; } kRegs[] = {
        {"EAX", REG_EAX}, {"EBX", REG_EBX}, {"ECX", REG_ECX}, {"EDX", REG_EDX},
        {"ESI", REG_ESI}, {"EDI", REG_EDI}, {"ESP", REG_ESP}, {"EBP", REG_EBP},
        {"EIP", REG_EIP}, {"EFlags", REG_EFL}};
    for (const auto &r : kRegs)
        addRegister(r.name, uint32_t(g[r.index]));
    *pc = uint32_t(g[REG_EIP]);
    *fp = uint32_t(g[REG_EBP]);
    *write = (g[REG_ERR] & 2) != 0;
#elif defined(__aarch64__)
    static const char *const kNames[] = {"X0",  "X1",  "X2",  "X3",  "X4",  "X5",  "X6",  "X7",
                                         "X8",  "X9",  "X10", "X11", "X12", "X13", "X14", "X15",
                                         "X16", "X17", "X18", "X19", "X20", "X21", "X22", "X23",
                                         "X24", "X25", "X26", "X27", "X28", "X29", "X30"};
    const mcontext_t &m = uc->uc_mcontext;
    for (int i = 0; i < 31; ++i)
        addRegister(kNames[i], m.regs[i]);
    addRegister("SP", m.sp);
    addRegister("PC", m.pc);
    addRegister("PSTATE", m.pstate);
    *pc = m.pc;
    *fp = m.regs[29];
    // The kernel appends the exception syndrome record; WnR (bit 6) marks a write of a data abort.
    constexpr uint32_t kEsrMagic = 0x45535201;
    size_t offset = 0;
    while (offset + 16 <= sizeof m.__reserved) {
        uint32_t head[2];
        std::memcpy(head, m.__reserved + offset, sizeof head);
        if (head[0] == 0 || head[1] < 8)
            break;
        if (head[0] == kEsrMagic) {
            uint64_t esr;
            std::memcpy(&esr, m.__reserved + offset + 8, sizeof esr);
            const uint32_t ec = uint32_t(esr >> 26) & 0x3F;
            *write = (ec == 0x24 || ec == 0x25) && (esr & (1u << 6));
            break;
        }
        offset += head[1];
    }
#else
    (void)uc;
#endif
}

// The walk of the frame-pointer chain: each record must be readable, lie above the previous one
// and hold a return address inside a module; at most the frames left.
void walkFramePointers(uint64_t fp)
{
    uint64_t previous = 0;
    while (s_info.frameCount < ZirCrashInfo::kMaxFrames && fp > previous) {
        uintptr_t record[2];
        if (!safeRead(fp, record, sizeof record))
            return;
        Dl_info dl;
        if (record[1] == 0 || dladdr(reinterpret_cast<void *>(record[1]), &dl) == 0)
            return;
        s_info.frames[s_info.frameCount++] = record[1];
        previous = fp;
        fp = record[0];
    }
}

// The call stack: the unwinder's frames from the faulting one on; when unwinding fails or faults,
// the fault address followed by the frame-pointer chain.
void fillCallStack(uint64_t pc, uint64_t fp)
{
    s_info.frameCount = 0;
    static volatile int unwound;
    unwound = 0;
    if (sigsetjmp(s_unwindExit, 1) == 0) {
        s_inUnwind = 1;
        unwound = backtrace(s_unwound, int(sizeof s_unwound / sizeof s_unwound[0]));
    }
    s_inUnwind = 0;
    const int count = unwound;
    int first = -1;
    for (int i = 0; i < count; ++i) {
        if (uint64_t(uintptr_t(s_unwound[i])) == pc) {
            first = i;
            break;
        }
    }
    if (first >= 0) {
        for (int i = first; i < count && s_info.frameCount < ZirCrashInfo::kMaxFrames; ++i)
            s_info.frames[s_info.frameCount++] = uint64_t(uintptr_t(s_unwound[i]));
        return;
    }
    s_info.frames[s_info.frameCount++] = pc;
    walkFramePointers(fp);
}

void fillInfo(int sig, const siginfo_t *si, const ucontext_t *uc)
{
    std::memset(&s_info, 0, sizeof s_info);
    struct utsname names;
    if (uname(&names) == 0) {
        copyText(s_info.osName, sizeof s_info.osName, names.sysname);
        ZirCrashText(s_info.osVersion, sizeof s_info.osVersion)
            .text(names.release).text(", ").text(names.version).text(", ").text(names.machine);
    } else {
        copyText(s_info.osName, sizeof s_info.osName, "Linux");
    }
    const ssize_t pathLength = readlink("/proc/self/exe", s_info.processPath, sizeof s_info.processPath - 1);
    s_info.processPath[pathLength > 0 ? pathLength : 0] = '\0';

    uint64_t pc = 0;
    uint64_t fp = 0;
    bool write = false;
    fillContext(uc, &pc, &fp, &write);
    const uint64_t faultAddress = uint64_t(uintptr_t(si->si_addr));

    s_info.hasException = true;
    // SIGFPE and SIGILL name the faulting instruction in si_addr; a memory fault names the data.
    s_info.exceptionAddress = pc != 0 || sig == SIGSEGV || sig == SIGBUS ? pc : faultAddress;
    // The code: the signal number in the high half, siginfo's code in the low half.
    s_info.exceptionCode = (uint32_t(sig) << 16) | (uint32_t(si->si_code) & 0xFFFFu);
    if (sig == SIGSEGV || sig == SIGBUS) {
        s_info.hasAccess = true;
        s_info.accessWrite = write;
        s_info.accessAddress = faultAddress;
    }
    for (int i = 0; i < ZirCrashInfo::kInstructionBytes; ++i) {
        if (!safeRead(s_info.exceptionAddress + uint64_t(i), &s_info.instruction[i], 1))
            break;
        s_info.instructionCount = i + 1;
    }
    fillModule(s_info.exceptionAddress);
    fillCallStack(s_info.exceptionAddress, fp);
}

void writeReportFile(size_t length)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    formatCrashFileName(s_fileName, sizeof s_fileName, int64_t(now.tv_sec) + s_utcOffset.load());
    const int fd = open(s_fileName, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    size_t done = 0;
    while (done < length) {
        const ssize_t n = write(fd, s_report + done, length - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    if (write(fd, "\r\n", 2) < 0) {
        // nothing more to do: the report stands as written
    }
    close(fd);
}

// Ends the process by the signal's default action.
void endBySignal(int sig)
{
    signal(sig, SIG_DFL);
    syscall(SYS_tgkill, getpid(), currentTid(), sig);
}

void crashSignalHandler(int sig, siginfo_t *si, void *context)
{
    const long tid = currentTid();
    if (s_reporting.exchange(true)) {
        if (s_reportingTid.load() == tid) {
            // A fault inside the report: leave the stack walk, or end at once anywhere else.
            if (s_inUnwind)
                siglongjmp(s_unwindExit, 1);
            endBySignal(sig);
            return;
        }
        // Another thread is writing the report; it ends the process.
        for (;;)
            pause();
    }
    s_reportingTid.store(tid);
    fillInfo(sig, si, static_cast<const ucontext_t *>(context));
    const size_t length = formatCrashReport(s_info, s_report, sizeof s_report);
    writeReportFile(length);
    if (tid == s_guiTid.load() && QCoreApplication::instance()) {
        QMessageBox::critical(nullptr, QStringLiteral("crashinfo"), QString::fromUtf8(s_report, int(length)),
                              QMessageBox::Ok);
    }
    endBySignal(sig);
}

} // namespace

void refreshCrashClock()
{
    const time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local))
        s_utcOffset.store(local.tm_gmtoff);
}

void installCrashHandler()
{
    static const bool prepared = [] {
        if (pipe2(s_probe, O_CLOEXEC | O_NONBLOCK) != 0)
            s_probe[0] = s_probe[1] = -1;
        // The first unwind loads the unwinder library; do it now, not inside the handler.
        backtrace(s_unwound, 1);
        return true;
    }();
    Q_UNUSED(prepared)
    refreshCrashClock();

    // The alternate stack serves the installing thread, so that a stack overflow there is reported.
    stack_t current{};
    const bool hasAltStack = sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)
                             && current.ss_size >= kAltStackSize;
    void *stack = hasAltStack ? MAP_FAILED
                              : mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack != MAP_FAILED) {
        stack_t altStack{};
        altStack.ss_sp = stack;
        altStack.ss_size = kAltStackSize;
        if (sigaltstack(&altStack, nullptr) != 0)
            munmap(stack, kAltStackSize);
    }
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        s_guiTid.store(currentTid());

    struct sigaction action{};
    action.sa_sigaction = crashSignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals)
        sigaction(sig, &action, nullptr);
}
