// The trace capture from several threads at once (a background pass flushing while the main
// thread flushes, clears and stops), and the crash handler's flush. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "sdk/common/log/trace_capture.h"
#include "test/sdk/common/log/trace_files.h"

namespace {

class TraceCaptureThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(docs.dir.empty());
        realStderr = dup(STDERR_FILENO);
        int fd = open(docs.Path("earlier-stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        dup2(fd, STDERR_FILENO);
        close(fd);
    }
    void TearDown() override
    {
        trace_capture_stop();
        trace_files_clear();
        dup2(realStderr, STDERR_FILENO);
        close(realStderr);
    }
    static void WriteStderr(const std::string& text) { ASSERT_EQ(write(STDERR_FILENO, text.data(), text.size()), (ssize_t)text.size()); }

    TempDocuments docs;
    int realStderr = -1;
};

}  // namespace

TEST_F(TraceCaptureThreads, FlushesOfTwoThreadsTakeTurnsAndLoseNothing)
{
    trace_capture_start();
    std::thread pass([] {
        for (int i = 0; i < 300; i++) trace_capture_flush();
    });
    std::string want;
    for (int i = 0; i < 300; i++) {
        std::string line = "line " + std::to_string(i) + "\n";
        WriteStderr(line);
        want += line;
        trace_capture_flush();
    }
    pass.join();
    trace_capture_flush();
    std::string trace = docs.Read("trace.txt");
    EXPECT_NE(trace.find(want), std::string::npos) << trace;
    EXPECT_EQ(docs.Read("earlier-stderr"), want);
}

TEST_F(TraceCaptureThreads, StopAndClearWhileAnotherThreadFlushes)
{
    for (int round = 0; round < 20; round++) {
        trace_capture_start();
        std::thread pass([] {
            for (int i = 0; i < 20; i++) trace_capture_flush();
        });
        WriteStderr("round\n");
        trace_capture_flush();
        trace_files_clear();
        trace_capture_stop();
        pass.join();
    }
    // Every round's line passed on once, whichever thread's flush moved it.
    std::string earlier = docs.Read("earlier-stderr");
    EXPECT_EQ(earlier.size(), 20 * std::string("round\n").size()) << earlier;
}

TEST_F(TraceCaptureThreads, CrashFlushMovesThePipeAndGivesStandardErrorBack)
{
    struct stat before, after;
    ASSERT_EQ(fstat(STDERR_FILENO, &before), 0);
    trace_capture_start();
    WriteStderr("flushed\n");
    trace_capture_flush();
    WriteStderr("in the pipe at the crash\n");
    trace_capture_crash_flush();
    ASSERT_EQ(fstat(STDERR_FILENO, &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_NE(docs.Read("trace.txt").find("flushed\nin the pipe at the crash\n"), std::string::npos);
    EXPECT_EQ(docs.Read("earlier-stderr"), "flushed\nin the pipe at the crash\n");
}
