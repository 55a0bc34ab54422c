#pragma once
// The workspace's list of running applications, its application launch and the "open -a"
// command. Here an application counts as running when the folder of running applications
// (HUBLIO_RUNNING_APPS, default $TMPDIR or /tmp plus "hublio-running-<uid>") holds a file named by
// its bundle identifier with the process id of a live process (one a line). "open -a <app>" runs the program named by HUBLIO_OPEN_COMMAND
// with the application path as its argument and waits for it; without it the command fails.
#include <string>
#include <vector>

// The bundle identifiers of the running applications, in no particular order.
std::vector<std::string> LauncherRunningApplications();
// Whether an application with this bundle identifier runs.
bool LauncherIsApplicationRunning(const char* bundleId);
// Runs the open command for the application path and waits for it; its exit status, or -1.
int LauncherOpenApplication(const char* appPath);

// The local domain's Application Support folder: HUBLIO_APPLICATION_SUPPORT, else
// "/Library/Application Support".
std::string LauncherLocalApplicationSupport();
// Starts the program at path as an application of its own (its path the only argument, no shell)
// without waiting for it; false and the system's error text when it cannot start.
bool LauncherLaunchApplication(const std::string& path, std::string* error);

// This process is running as the application of bundleId: its process id is added as a line of
// the entry in the folder of running applications, after those of the instances that still run
// (the folder made private to the user when missing; a folder or entry that is a link, or a
// folder of another user, is refused). False when it cannot be.
bool LauncherAnnounceRunning(const char* bundleId);
// Removes this process's line from the entry of bundleId, and the entry with its last line; the
// lines of other instances that run stay.
void LauncherWithdrawRunning(const char* bundleId);

// The login item of the helper application with this bundle identifier: started at the user's
// login while enabled. False when the system refuses the change (here: an empty identifier).
bool LauncherSetLoginItemEnabled(const char* helperBundleId, bool enabled);
// Test control: whether the login item of the helper is enabled.
bool LauncherLoginItemEnabled(const char* helperBundleId);
