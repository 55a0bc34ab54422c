#pragma once
// Stand-in for the crash-report collector. Enabled, it installs POSIX signal handlers for the
// crash signals; inside a crashing process the handler writes what it knows of the crash into
// the live report file of the collector's folder, calls the post-crash callback and lets the
// signal end the process. At the next start that file is the pending report until purged. The
// handler only makes async-signal-safe calls, and the callback must do the same. One collector
// per process is enabled at a time.
#include <csignal>
#include <string>
#include <ucontext.h>

enum class CrashSignalHandlerType { BSD };
enum class CrashSymbolicationStrategy { None, All };

struct CrashReporterConfig {
    CrashSignalHandlerType signalHandlerType = CrashSignalHandlerType::BSD;
    CrashSymbolicationStrategy symbolicationStrategy = CrashSymbolicationStrategy::All;
};

// Called in the crashing process after the report was written.
using CrashPostCallback = void (*)(const siginfo_t* info, const ucontext_t* uap, void* context);

class PlatformCrashReporter {
public:
    // Reports live in folder (made, private, when missing).
    PlatformCrashReporter(std::string folder, CrashReporterConfig config);
    ~PlatformCrashReporter();
    PlatformCrashReporter(const PlatformCrashReporter&) = delete;
    PlatformCrashReporter& operator=(const PlatformCrashReporter&) = delete;

    bool HasPendingCrashReport() const;
    // The raw report; false (and why) when there is none or it cannot be read.
    bool LoadPendingCrashReport(std::string* data, std::string* error) const;
    bool PurgePendingCrashReport();
    void SetCrashCallback(CrashPostCallback callback, void* context);
    // Installs the handlers; false and why when the folder or the handlers cannot be set up.
    bool EnableCrashReporterAndReturnError(std::string* error);

private:
    std::string LivePath() const;
    std::string folder;
    CrashReporterConfig config;
    CrashPostCallback postCallback = nullptr;
    void* postContext = nullptr;
    bool enabled = false;
};

// What a raw report holds.
struct CrashReport {
    std::string process;
    long pid = 0;
    std::string version;
    long long time = 0;  // seconds since the epoch
    int signal = 0;
    std::string signalName;
    int code = 0;
    unsigned long long address = 0;  // the faulting address
    unsigned long long pc = 0;       // the crashed thread's instruction pointer, 0 when unknown
    long thread = 0;
};

// false for data that is not a complete report.
bool CrashReportParse(const std::string& data, CrashReport* report);
// The report in the collector's crash-log layout.
std::string CrashReportText(const CrashReport& report);
