#include "client/ios/app/crash_reports.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "platform/app_bridge/ios_bridge.h"
#include "sdk/common/log/trace_capture.h"

namespace {

constexpr size_t keptCrashFiles = 20;

bool StartsWith(const std::string& s, const char* prefix)
{
    return s.compare(0, strlen(prefix), prefix) == 0;
}

std::vector<std::string> CrashFiles(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (dirent* e = readdir(dir))
        if (StartsWith(e->d_name, "crash")) names.push_back(e->d_name);
    closedir(dir);
    return names;
}

// Written under a temporary name and renamed: a reader never sees half a file.
bool WriteAtomically(const std::string& path, const std::string& data, std::string* error)
{
    std::string temporary = path + ".tmp-XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        *error = strerror(errno);
        return false;
    }
    size_t at = 0;
    while (at < data.size()) {
        ssize_t n = write(fd, data.data() + at, data.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += (size_t)n;
    }
    int saved = errno;
    bool ok = at == data.size() && fsync(fd) == 0;
    if (at != data.size()) errno = saved;
    if (close(fd) != 0) ok = false;
    if (ok && rename(temporary.c_str(), path.c_str()) == 0) return true;
    *error = strerror(errno);
    unlink(temporary.c_str());
    return false;
}

// In the crashing process: only async-signal-safe calls. The line goes straight to standard
// error (the capture pipe), which the capture then moves into the trace file. The application
// is not restarted from here: opening a URL is nothing a signal handler may do.
void PostCrashCallback(const siginfo_t*, const ucontext_t*, void*)
{
    static const char line[] = "==============CrashCallBack\n";
    ssize_t ignored = write(STDERR_FILENO, line, sizeof(line) - 1);
    (void)ignored;
    trace_capture_crash_flush();
}

}  // namespace

std::string CrashReporterFolder(const std::string& documents)
{
    size_t slash = documents.find_last_of('/');
    std::string container = slash == std::string::npos || slash == 0 ? documents : documents.substr(0, slash);
    return container + "/Library/Caches/CrashReporter";
}

CrashReports::CrashReports(std::string documents_, std::string collectorFolder_)
    : documents(std::move(documents_)), collectorFolder(std::move(collectorFolder_))
{
}

void CrashReports::crashReportsSetUp()
{
    CrashReporterConfig config;
    config.signalHandlerType = CrashSignalHandlerType::BSD;
    config.symbolicationStrategy = CrashSymbolicationStrategy::All;
    crashReporter = std::make_unique<PlatformCrashReporter>(collectorFolder, config);
    if (crashReporter->HasPendingCrashReport()) handleCrashReport();
    crashReporter->SetCrashCallback(PostCrashCallback, nullptr);
    std::string error;
    if (!crashReporter->EnableCrashReporterAndReturnError(&error))
        ios_printf("Warning: Could not enable crash reporter: %s", error.c_str());
}

void CrashReports::PruneCrashFiles()
{
    std::vector<std::string> names = CrashFiles(documents);
    std::sort(names.begin(), names.end());
    // The smallest names are the oldest: the names carry the time.
    for (size_t i = 0; names.size() - i >= keptCrashFiles; i++) {
        if (unlink((documents + "/" + names[i]).c_str()) != 0) {
            ios_printf("Failed to remove '%s': %s", names[i].c_str(), strerror(errno));
            return;
        }
    }
}

void CrashReports::handleCrashReport()
{
    std::string data, error;
    if (!crashReporter || !crashReporter->LoadPendingCrashReport(&data, &error)) return;
    CrashReport report;
    // A report that cannot be read stays pending for the next start.
    if (!CrashReportParse(data, &report)) return;
    PruneCrashFiles();
    std::string text = CrashReportText(report);
    ios_printf("Report: %s", text.c_str());
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    char name[96], binName[96];
    snprintf(name, sizeof(name), "%s-%04d-%02d-%02d-%02d_%02d_%02d%s", "crash", t.tm_year + 1900, t.tm_mon + 1,
             t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, ".txt");
    snprintf(binName, sizeof(binName), "%s-%04d-%02d-%02d-%02d_%02d_%02d-bin%s", "crash", t.tm_year + 1900,
             t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, ".txt");
    std::string path = documents + "/" + name;
    if (!WriteAtomically(path, text, &error)) ios_printf("Failed to write '%s': %s", path.c_str(), error.c_str());
    WriteAtomically(documents + "/" + binName, data, &error);
    crashReporter->PurgePendingCrashReport();
}
