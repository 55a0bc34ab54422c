// The signal handler of the collector: async-signal-safe calls only (open, write, close,
// clock_gettime, getpid, syscall, sigaction, raise), formatting by hand into a fixed buffer.
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/crash_reporter/crash_handler.h"

namespace {

constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
constexpr int signalSlots = 32;

// Set before the handlers are installed, read only inside them.
char livePath[PATH_MAX];
char processName[64];
char version[64];
CrashPostCallback postCallback = nullptr;
void* postContext = nullptr;
struct sigaction previous[signalSlots];
std::atomic<bool> handling{false};
// Room for the handler when the crash is a stack overflow.
alignas(16) char alternateStack[64 * 1024];

class Line {
public:
    void Text(const char* s)
    {
        while (*s && n < sizeof(buffer)) buffer[n++] = *s++;
    }
    void Decimal(long long v)
    {
        char digits[24];
        int k = 0;
        unsigned long long u = v < 0 ? 0 - (unsigned long long)v : (unsigned long long)v;
        do digits[k++] = (char)('0' + u % 10);
        while ((u /= 10) && k < 24);
        if (v < 0) Text("-");
        while (k > 0 && n < sizeof(buffer)) buffer[n++] = digits[--k];
    }
    void Hex(unsigned long long v)
    {
        static const char hex[] = "0123456789abcdef";
        char digits[16];
        int k = 0;
        do digits[k++] = hex[v & 15];
        while ((v >>= 4) && k < 16);
        Text("0x");
        while (k > 0 && n < sizeof(buffer)) buffer[n++] = digits[--k];
    }
    void WriteTo(int fd)
    {
        size_t at = 0;
        while (at < n) {
            ssize_t w = write(fd, buffer + at, n - at);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return;
            at += (size_t)w;
        }
    }

private:
    char buffer[1024];
    size_t n = 0;
};

const char* SignalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    default: return "SIGNAL";
    }
}

unsigned long long ProgramCounter(const ucontext_t* uc)
{
#if defined(__x86_64__)
    return (unsigned long long)uc->uc_mcontext.gregs[REG_RIP];
#elif defined(__aarch64__)
    return (unsigned long long)uc->uc_mcontext.pc;
#else
    (void)uc;
    return 0;
#endif
}

void WriteReport(int sig, const siginfo_t* info, const ucontext_t* uc)
{
    int fd = open(livePath, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    Line l;
    l.Text(crashReportMagic);
    l.Text("\nprocess ");
    l.Text(processName);
    l.Text("\npid ");
    l.Decimal(getpid());
    l.Text("\nversion ");
    l.Text(version);
    l.Text("\ntime ");
    l.Decimal(now.tv_sec);
    l.Text("\nsignal ");
    l.Decimal(sig);
    l.Text(" ");
    l.Text(SignalName(sig));
    l.Text("\ncode ");
    l.Decimal(info ? info->si_code : 0);
    l.Text("\naddress ");
    l.Hex(info ? (unsigned long long)(uintptr_t)info->si_addr : 0);
    l.Text("\npc ");
    l.Hex(uc ? ProgramCounter(uc) : 0);
    l.Text("\nthread ");
    l.Decimal(syscall(SYS_gettid));
    l.Text("\nend\n");
    l.WriteTo(fd);
    close(fd);
}

void Handler(int sig, siginfo_t* info, void* context)
{
    // A second crash, in the handler or on another thread, ends the process as the system would.
    if (!handling.exchange(true)) {
        auto uc = static_cast<const ucontext_t*>(context);
        WriteReport(sig, info, uc);
        if (postCallback) postCallback(info, uc, postContext);
    }
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(sig, &fallback, nullptr);
    // A fault of an instruction comes back when the handler returns; a sent signal must be raised.
    raise(sig);
}

void Copy(char* to, size_t size, const char* from)
{
    size_t n = strnlen(from, size - 1);
    memcpy(to, from, n);
    to[n] = 0;
}

}  // namespace

bool CrashHandlersInstall(const char* path, const char* process, const char* versionText, CrashPostCallback callback,
                          void* context)
{
    if (strlen(path) >= sizeof(livePath)) return false;
    Copy(livePath, sizeof(livePath), path);
    Copy(processName, sizeof(processName), process);
    Copy(version, sizeof(version), versionText);
    postCallback = callback;
    postContext = context;
    stack_t stack = {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof(alternateStack);
    sigaltstack(&stack, nullptr);
    for (int sig : crashSignals) {
        struct sigaction action = {};
        action.sa_sigaction = Handler;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        if (sigaction(sig, &action, &previous[sig]) != 0) return false;
    }
    return true;
}

void CrashHandlersRemove()
{
    for (int sig : crashSignals) sigaction(sig, &previous[sig], nullptr);
    postCallback = nullptr;
    postContext = nullptr;
}
