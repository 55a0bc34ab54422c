#include "platform/crash_reporter/crash_reporter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/crash_reporter/crash_handler.h"
#include "sdk/common/base/bounded_file.h"
#include "sdk/common/base/build_number.h"

namespace {

// A report is a few stack frames and lines of text: larger is no report of ours.
constexpr size_t reportBytes = 1 << 20;

bool MakePrivateFolders(const std::string& folder)
{
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat st;
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
}

}  // namespace

PlatformCrashReporter::PlatformCrashReporter(std::string folder_, CrashReporterConfig config_)
    : folder(std::move(folder_)), config(config_)
{
}

PlatformCrashReporter::~PlatformCrashReporter()
{
    if (enabled) CrashHandlersRemove();
}

std::string PlatformCrashReporter::LivePath() const
{
    return folder + "/live_report.crash";
}

bool PlatformCrashReporter::HasPendingCrashReport() const
{
    struct stat st;
    return lstat(LivePath().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PlatformCrashReporter::LoadPendingCrashReport(std::string* data, std::string* error) const
{
    std::string why;
    if (!ReadBoundedFile(LivePath(), reportBytes, data, &why)) {
        *error = "no pending crash report: " + why;
        return false;
    }
    return true;
}

bool PlatformCrashReporter::PurgePendingCrashReport()
{
    return unlink(LivePath().c_str()) == 0 || errno == ENOENT;
}

void PlatformCrashReporter::SetCrashCallback(CrashPostCallback callback, void* context)
{
    postCallback = callback;
    postContext = context;
}

bool PlatformCrashReporter::EnableCrashReporterAndReturnError(std::string* error)
{
    if (enabled) return true;
    if (!MakePrivateFolders(folder)) {
        *error = "cannot use the crash report folder " + folder + ": " + strerror(errno);
        return false;
    }
    if (!CrashHandlersInstall(LivePath().c_str(), program_invocation_short_name, HUBLIO_BUILD_NUMBER, postCallback,
                              postContext)) {
        *error = "cannot install the crash signal handlers";
        return false;
    }
    enabled = true;
    return true;
}
