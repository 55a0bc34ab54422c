// Without a pipe the trace file is filled from the system log. A program of its own: the
// position in the system log is process-wide state.
#include "sdk/common/log/trace_capture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "platform/log/platform_log.h"
#include "sdk/common/base/build_number.h"
#include "test/sdk/common/log/trace_files.h"

namespace {

const std::string header = "\n--------- version " HUBLIO_BUILD_NUMBER;
const std::string stamp = "\n[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9]\\.[0-9]{3} ";

// Log lines that go to /dev/null instead of the test's output.
void QuietLog(const std::vector<std::string>& lines)
{
    int saved = dup(STDERR_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    close(null);
    for (const std::string& l : lines) PlatformLog("%s", l.c_str());
    dup2(saved, STDERR_FILENO);
    close(saved);
}

}

TEST(TraceCaptureFallback, CopiesLogLinesWithTimeStampsAndReportsGaps)
{
    TempDocuments docs;
    // Push the first lines out of the kept window: the first copy starts with a gap.
    std::vector<std::string> lines;
    for (size_t i = 0; i < platformLogKept + 3; i++) lines.push_back("early " + std::to_string(i));
    QuietLog(lines);
    uint64_t firstKept = PlatformLogNextId() - platformLogKept;
    trace_capture_flush();
    std::string text = docs.Read("trace.txt");
    std::string gap = "\n--------- missing sequence 0-" + std::to_string(firstKept) + "\n";
    ASSERT_EQ(text.substr(0, header.size() + gap.size()), header + gap);
    std::string rest = text.substr(header.size() + gap.size());
    std::string expected;
    for (size_t i = 3; i < platformLogKept + 3; i++) expected += stamp + "early " + std::to_string(i);
    EXPECT_TRUE(std::regex_match(rest, std::regex(expected))) << rest.substr(0, 200);

    // Later flushes copy only what is new, with no gap and no new header.
    QuietLog({"later one", "later two"});
    trace_capture_flush();
    std::string added = docs.Read("trace.txt").substr(text.size());
    EXPECT_TRUE(std::regex_match(added, std::regex(stamp + "later one" + stamp + "later two"))) << added;
    trace_capture_flush();
    EXPECT_EQ(docs.Read("trace.txt").size(), text.size() + added.size());
    EXPECT_EQ(docs.Mode("trace.txt"), 0600u);
    trace_capture_stop();
    trace_files_clear();
}

TEST(TraceCaptureFallback, PipeThatCannotBeCreatedLeavesStandardErrorAlone)
{
    TempDocuments docs;
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    // Use up every descriptor but one: the copy of standard error fits, the pipe does not.
    struct rlimit low = old;
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;
    for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) fillers.push_back(fd);
    close(fillers.back());
    fillers.pop_back();
    struct stat before;
    fstat(STDERR_FILENO, &before);
    trace_capture_start();
    struct stat after;
    fstat(STDERR_FILENO, &after);
    for (int fd : fillers) close(fd);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);

    QuietLog({"through the system log"});
    trace_capture_flush();
    std::string text = docs.Read("trace.txt");
    EXPECT_EQ(text.substr(0, header.size() + 1), header + "\n") << "fallback header has no line end of its own";
    EXPECT_NE(text.find("through the system log"), std::string::npos);
    trace_capture_stop();
    trace_files_clear();
}
