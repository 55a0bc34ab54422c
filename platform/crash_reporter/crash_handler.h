#pragma once
// The collector's signal handlers (process-wide).
#include "platform/crash_reporter/crash_reporter.h"

// The first line of every raw report.
inline constexpr const char crashReportMagic[] = "hublio-crash-report 1";

// Installs the handlers for the crash signals, writing reports to path; false when path is too
// long or a handler cannot be installed.
bool CrashHandlersInstall(const char* path, const char* process, const char* version, CrashPostCallback callback,
                          void* context);
// Gives back the dispositions found at the install.
void CrashHandlersRemove();
