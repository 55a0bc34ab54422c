#include "sdk/common/log/trace_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/log/platform_log.h"
#include "sdk/common/base/build_number.h"
#include "test/sdk/common/log/trace_files.h"

namespace {

const std::string pipeHeader = "\n--------- version " HUBLIO_BUILD_NUMBER "\n";

// The test's own standard error goes to a file for the time of each test (the capture's
// "earlier standard error") and is given back afterwards, whatever the test did.
class TraceCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(docs.dir.empty());
        realStderr = dup(STDERR_FILENO);
        earlier = docs.Path("earlier-stderr");
        int fd = open(earlier.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        dup2(fd, STDERR_FILENO);
        close(fd);
        oldUmask = umask(0);
    }
    void TearDown() override
    {
        trace_capture_stop();
        trace_files_clear();
        trace_capture_set_rotate_size(1000000);
        umask(oldUmask);
        dup2(realStderr, STDERR_FILENO);
        close(realStderr);
    }
    static void WriteStderr(const std::string& text) { ASSERT_EQ(write(STDERR_FILENO, text.data(), text.size()), (ssize_t)text.size()); }
    static ino_t StderrInode()
    {
        struct stat st;
        fstat(STDERR_FILENO, &st);
        return st.st_ino;
    }

    TempDocuments docs;
    int realStderr = -1;
    mode_t oldUmask = 0;
    std::string earlier;
};

}

TEST_F(TraceCapture, CopiesStandardErrorToTraceFileAndPassesItOn)
{
    trace_capture_start();
    PlatformLog("first %i", 1);
    WriteStderr("raw bytes\n");
    EXPECT_EQ(docs.Read("earlier-stderr"), "") << "nothing passes on before a flush";
    trace_capture_flush();
    EXPECT_EQ(docs.Read("trace.txt"), pipeHeader + "first 1\nraw bytes\n");
    EXPECT_EQ(docs.Read("earlier-stderr"), "first 1\nraw bytes\n");
    // Even with no umask the file is private.
    EXPECT_EQ(docs.Mode("trace.txt"), 0600u);

    trace_capture_stop();
    EXPECT_EQ(docs.Read("trace.txt"), pipeHeader + "first 1\nraw bytes\n\n");
    PlatformLog("after stop");
    EXPECT_EQ(docs.Read("earlier-stderr"), "first 1\nraw bytes\nafter stop\n");
}

TEST_F(TraceCapture, StartingTwiceKeepsTheFirstPipe)
{
    trace_capture_start();
    ino_t first = StderrInode();
    WriteStderr("one\n");
    trace_capture_start();
    EXPECT_EQ(StderrInode(), first);
    WriteStderr("two\n");
    trace_capture_flush();
    EXPECT_EQ(docs.Read("trace.txt"), pipeHeader + "one\ntwo\n");
}

TEST_F(TraceCapture, FullPipeLosesOutputWithoutBlocking)
{
    trace_capture_set_rotate_size(8 << 20);  // the whole pipe fits in one file
    trace_capture_start();
    std::string block(4096, 'z');
    ssize_t total = 0;
    for (int i = 0; i < 1000; i++) {
        ssize_t n = write(STDERR_FILENO, block.data(), block.size());
        if (n < 0) {
            EXPECT_EQ(errno, EAGAIN);
            break;
        }
        total += n;
    }
    ASSERT_LT(total, 1000 * 4096) << "the pipe never filled";
    // Between two flushes the pipe holds a megabyte, or what the system allows at most.
    long allowed = 0;
    FILE* max = fopen("/proc/sys/fs/pipe-max-size", "r");
    if (max) {
        if (fscanf(max, "%ld", &allowed) != 1) allowed = 0;
        fclose(max);
    }
    EXPECT_GE(total, std::min(allowed, 1L << 20));
    trace_capture_flush();
    EXPECT_EQ(docs.Read("trace.txt").size(), pipeHeader.size() + (size_t)total);
}

TEST_F(TraceCapture, RotatesIntoFourNumberedFilesAtTheLimit)
{
    const size_t limit = 200;
    trace_capture_set_rotate_size(limit);
    trace_capture_start();
    // Generation g fills trace.txt to exactly the limit with the letter 'a' + g.
    for (int g = 0; g < 6; g++) {
        std::string body(limit - pipeHeader.size() - 1, (char)('a' + g));
        WriteStderr(body);
        trace_capture_flush();
        ASSERT_EQ(docs.Read("trace.txt"), pipeHeader + body) << "one byte short of the limit stays in place";
        WriteStderr("\n");
        trace_capture_flush();
        EXPECT_FALSE(docs.Exists("trace.txt"));
        ASSERT_EQ(docs.Read("trace0.txt"), pipeHeader + body + "\n");
    }
    // Newest first; generations a and b were dropped.
    const char* names[] = {"trace0.txt", "trace1.txt", "trace2.txt", "trace3.txt"};
    for (int i = 0; i < 4; i++) {
        std::string text = docs.Read(names[i]);
        ASSERT_EQ(text.size(), limit) << names[i];
        EXPECT_EQ(text[pipeHeader.size()], (char)('f' - i)) << names[i];
        EXPECT_EQ(docs.Mode(names[i]), 0600u) << names[i];
    }
    EXPECT_FALSE(docs.Exists("trace4.txt"));

    // The next flush starts a new trace.txt with a fresh header.
    WriteStderr("next\n");
    trace_capture_flush();
    EXPECT_EQ(docs.Read("trace.txt"), pipeHeader + "next\n");
}

TEST_F(TraceCapture, ClearingRemovesEveryFileAndTheNextFlushStartsAfresh)
{
    trace_capture_set_rotate_size(100);
    trace_capture_start();
    WriteStderr(std::string(150, 'x') + "\n");
    trace_capture_flush();
    WriteStderr("kept open\n");
    trace_capture_flush();
    ASSERT_TRUE(docs.Exists("trace0.txt"));
    ASSERT_TRUE(docs.Exists("trace.txt"));
    trace_files_clear();
    for (const char* name : {"trace.txt", "trace0.txt", "trace1.txt", "trace2.txt", "trace3.txt"}) {
        EXPECT_FALSE(docs.Exists(name)) << name;
    }
    WriteStderr("after clear\n");
    trace_capture_flush();
    EXPECT_EQ(docs.Read("trace.txt"), pipeHeader + "after clear\n");
}

// The file descriptor flags of the open trace file, -1 when none is open.
long TraceFileFlags(const std::string& path)
{
    for (int fd = 0; fd < 1024; fd++) {
        char link[64], target[512];
        snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
        ssize_t n = readlink(link, target, sizeof(target) - 1);
        if (n <= 0 || std::string(target, (size_t)n) != path) continue;
        std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
        std::string key;
        long flags = -1;
        while (info >> key) {
            if (key == "flags:") info >> std::oct >> flags;
        }
        return flags;
    }
    return -1;
}

TEST_F(TraceCapture, TraceFileIsPrivateAndClosedOnExec)
{
    trace_capture_start();
    WriteStderr("line\n");
    trace_capture_flush();
    EXPECT_EQ(docs.Mode("trace.txt"), 0600u);
    long flags = TraceFileFlags(docs.Path("trace.txt"));
    ASSERT_GE(flags, 0);
    EXPECT_TRUE(flags & O_CLOEXEC);
}

// What someone else prepared at the trace file's place, or a Documents folder that is not
// private, gets nothing: the lines wait in the pipe until a private place is there.
TEST_F(TraceCapture, PreparedTraceFileOrOpenFolderGetsNothing)
{
    const std::string other = docs.Path("elsewhere");
    struct Case {
        const char* what;
        std::function<bool()> prepare;  // false: cannot be prepared here
        std::function<void()> undo;
    } cases[] = {
        {"a link to another file",
         [&] {
             std::ofstream(other) << "keep";
             return symlink(other.c_str(), docs.Path("trace.txt").c_str()) == 0;
         },
         [&] { unlink(docs.Path("trace.txt").c_str()); }},
        {"a file others can read",
         [&] { return close(open(docs.Path("trace.txt").c_str(), O_WRONLY | O_CREAT, 0644)) == 0; },
         [&] { unlink(docs.Path("trace.txt").c_str()); }},
        {"another user's file",
         [&] {
             close(open(docs.Path("trace.txt").c_str(), O_WRONLY | O_CREAT, 0600));
             return chown(docs.Path("trace.txt").c_str(), 65534, 65534) == 0;  // as root only
         },
         [&] { unlink(docs.Path("trace.txt").c_str()); }},
        {"a folder others can read", [&] { return chmod(docs.dir.c_str(), 0755) == 0; },
         [&] { chmod(docs.dir.c_str(), 0700); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.prepare()) {
            c.undo();
            continue;
        }
        trace_capture_start();
        WriteStderr("secret line\n");
        trace_capture_flush();
        EXPECT_EQ(docs.Read("elsewhere").find("secret"), std::string::npos);
        EXPECT_EQ(docs.Read("trace.txt").find("secret"), std::string::npos);
        c.undo();
        trace_capture_flush();
        EXPECT_EQ(docs.Read("trace.txt"), pipeHeader + "secret line\n");
        trace_capture_stop();
        trace_files_clear();
    }
}

TEST_F(TraceCapture, UnwritableDirectoryKeepsDataInThePipe)
{
    SetDocumentsDirectory((docs.dir + "/missing").c_str());
    trace_capture_start();
    WriteStderr("waiting\n");
    trace_capture_flush();
    SetDocumentsDirectory(docs.dir.c_str());
    trace_capture_flush();
    EXPECT_EQ(docs.Read("trace.txt"), pipeHeader + "waiting\n");
}

#if defined(__SANITIZE_ADDRESS__)
#define TRACE_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TRACE_TEST_SANITIZED 1
#endif
#endif

#ifdef TRACE_TEST_SANITIZED
// Faults the sanitizers end the process for (the build does not let undefined behaviour recover).
__attribute__((noinline)) int UseAfterFree()
{
    int* volatile p = new int[4];
    delete[] p;
    return p[1];
}

__attribute__((noinline)) int SignedOverflow()
{
    volatile int big = 0x7fffffff;
    return big + 1;
}

// A sanitizer report of a dying process reaches the earlier standard error (the death test's
// capture here) and the trace file, after the lines that waited in the pipe.
TEST_F(TraceCapture, SanitizerReportOfADyingProcessIsNotLostInThePipe)
{
    struct Case {
        const char* report;
        int (*fault)();
    } cases[] = {{"heap-use-after-free", UseAfterFree}, {"signed integer overflow", SignedOverflow}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        trace_files_clear();
        EXPECT_DEATH(
            {
                trace_capture_start();
                WriteStderr("before the fault\n");
                c.fault();
            },
            c.report);
        std::string trace = docs.Read("trace.txt");
        EXPECT_EQ(trace.rfind(pipeHeader + "before the fault\n", 0), 0u) << trace;
        EXPECT_NE(trace.find(c.report), std::string::npos) << trace;
    }
}
#endif
