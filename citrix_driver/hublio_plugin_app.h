#pragma once
// hublioPlugin seen from the driver: its bundle identifier, whether it runs, starting it, and the
// paths the driver shares with it (its Documents directory holds the "citrix" socket).
#include <cstddef>
#include <string>

const char* HublioPluginBundleId();
// Whether any running application has hublioPlugin's bundle identifier. With the setting
// HUBLIO_DRIVER_DEBUG=1 it notes the identifiers it saw in the debug file (a private Documents
// directory only; at most runningDebugMaxApps of them, each cut to runningDebugMaxIdLength bytes).
bool IsHublioPluginRunning();
constexpr size_t runningDebugMaxApps = 64;
constexpr size_t runningDebugMaxIdLength = 255;
std::string DriverDebugFilePath();
bool IsProcessRunning(const char* bundleId);
// Runs "open -a" for the application and checks once whether it runs now.
void StartHublioPlugin();
// Creates the Documents directory and notes its path in a file there.
void GetTraceDirectory();
std::string DriverTracePath();
std::string DriverSocketPath();
