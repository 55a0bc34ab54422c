#pragma once
// Test helper: the lines logged since construction, read back from the platform log's kept
// lines. Standard error goes to /dev/null meanwhile, so dumps do not flood the test output.
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/log/platform_log.h"

class LoggedLines {
public:
    LoggedLines() : first(PlatformLogNextId())
    {
        saved = dup(STDERR_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        close(null);
    }
    ~LoggedLines()
    {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    // Everything logged since construction or the previous call.
    std::vector<std::string> Take()
    {
        std::vector<std::string> lines;
        for (const PlatformLogMessage& m : PlatformLogRead(first)) lines.push_back(m.text);
        first = PlatformLogNextId();
        return lines;
    }

private:
    uint64_t first;
    int saved;
};
