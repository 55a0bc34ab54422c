#include "citrix_driver/hublio_plugin_app.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "citrix_driver/driver_trace.h"
#include "platform/documents/documents_dir.h"
#include "platform/launcher/launcher.h"

const char* HublioPluginBundleId()
{
    const char* id = getenv("HUBLIO_BUNDLE_ID");
    return id && *id ? id : HUBLIO_DEFAULT_BUNDLE_ID;
}

namespace {

// The identifiers are other applications' names: the file takes a bounded number of them, each
// cut and reduced to printable characters, and its place never depends on them.
void WriteRunningDebugFile(const std::vector<std::string>& ids)
{
    const char* on = getenv("HUBLIO_DRIVER_DEBUG");
    if (!on || strcmp(on, "1") != 0 || !DocumentsDirectoryIsPrivate()) return;
    int fd = open(DriverDebugFilePath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    FILE* f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        return;
    }
    size_t n = 0;
    for (const std::string& id : ids) {
        if (n++ == runningDebugMaxApps) {
            fprintf(f, "... %zu more\n", ids.size() - runningDebugMaxApps);
            break;
        }
        std::string line = id.substr(0, runningDebugMaxIdLength);
        for (char& c : line)
            if (c < 0x20 || c == 0x7f) c = '?';
        fprintf(f, "%s\n", line.c_str());
    }
    fclose(f);
}

}  // namespace

std::string DriverDebugFilePath()
{
    return DocumentsDirectory() + "/hublioRunningApps.txt";
}

bool IsHublioPluginRunning()
{
    std::vector<std::string> ids = LauncherRunningApplications();
    WriteRunningDebugFile(ids);
    for (const std::string& id : ids)
        if (id == HublioPluginBundleId()) return true;
    return false;
}

bool IsProcessRunning(const char* bundleId)
{
    DriverTrace("IsProcessRunning:%s\n", bundleId);
    bool running = LauncherIsApplicationRunning(bundleId);
    if (running) DriverTrace("IsProcessRunning application running %s\n", bundleId);
    return running;
}

void StartHublioPlugin()
{
    DriverTrace("CitrixVirtualChannel::StartHublioPlugin\n");
    LauncherOpenApplication("/Applications/hublioPlugin.app");
    if (IsHublioPluginRunning()) DriverTrace("CitrixVirtualChannel::StartHublioPlugin running\n");
    else DriverTrace("CitrixVirtualChannel::StartHublioPlugin failed to start\n");
}

void GetTraceDirectory()
{
    if (!getenv("HOME") && !getenv("HUBLIO_DOCUMENTS")) return;
    if (!CreateDocumentsDirectory()) return;
    std::string dir = DocumentsDirectory();
    std::string note = dir + "/hublioPlugingTraceDir.txt";
    int fd = open(note.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    FILE* f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        return;
    }
    fprintf(f, "GetTraceDirectory %s\n", dir.c_str());
    fclose(f);
}

std::string DriverTracePath()
{
    if (getenv("HOME") || getenv("HUBLIO_DOCUMENTS")) return DocumentsDirectory() + "/hublioPlugin.txt";
    if (const char* tmp = getenv("TMPDIR")) return std::string(tmp) + "hublioPlugin.txt";
    return "/tmp/hublioCitrixPlugin.txt";
}

std::string DriverSocketPath()
{
    return DocumentsDirectory() + "/citrix";
}
