#pragma once
// The delegate's crash reports. After launch the collector is set up: a report an earlier run
// left is written into the Documents folder as crash-<local time>.txt (the text) and
// crash-<local time>-bin.txt (the raw data), the oldest "crash" files pruned so that 20 at most
// remain besides the new pair; then the post-crash callback is registered and the collector
// enabled. Main thread, except the callback, which runs in the crashing process's signal
// handler.
#include <memory>
#include <string>

#include "platform/crash_reporter/crash_reporter.h"

class CrashReports {
public:
    // Files go into documents; the collector keeps its pending report in collectorFolder.
    CrashReports(std::string documents, std::string collectorFolder);

    void crashReportsSetUp();
    void handleCrashReport();

    std::unique_ptr<PlatformCrashReporter> crashReporter;

private:
    void PruneCrashFiles();
    std::string documents;
    std::string collectorFolder;
};

// The collector's folder beside the Documents folder, as the application's container has it.
std::string CrashReporterFolder(const std::string& documents);
