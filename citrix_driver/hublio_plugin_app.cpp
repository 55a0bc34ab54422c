#include "citrix_driver/hublio_plugin_app.h"

#include <cstdio>
#include <cstdlib>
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

bool IsHublioPluginRunning()
{
    return LauncherIsApplicationRunning(HublioPluginBundleId());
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
