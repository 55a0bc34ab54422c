#pragma once
// hublioPlugin seen from the driver: its bundle identifier, whether it runs, starting it, and the
// paths the driver shares with it (its Documents directory holds the "citrix" socket).
#include <string>

const char* HublioPluginBundleId();
bool IsHublioPluginRunning();
bool IsProcessRunning(const char* bundleId);
// Runs "open -a" for the application and checks once whether it runs now.
void StartHublioPlugin();
// Creates the Documents directory and notes its path in a file there.
void GetTraceDirectory();
std::string DriverTracePath();
std::string DriverSocketPath();
