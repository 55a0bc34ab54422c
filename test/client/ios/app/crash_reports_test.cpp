// Crash reports: a forked child crashes with the collector enabled; the next start writes the
// report it left into the Documents folder, prunes old crash files and purges it.
#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "client/ios/app/crash_reports.h"
#include "platform/app_bridge/ios_bridge.h"
#include "sdk/common/log/trace_capture.h"
#include "test/sdk/common/log/trace_files.h"
#include "test/sdk/common/logged_lines.h"

namespace {

class CrashReportsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(docs.dir.empty()); }

    std::vector<std::string> Crashfiles() const
    {
        std::vector<std::string> names;
        DIR* dir = opendir(docs.dir.c_str());
        while (dirent* e = dir ? readdir(dir) : nullptr)
            if (std::string(e->d_name).rfind("crash", 0) == 0) names.push_back(e->d_name);
        if (dir) closedir(dir);
        std::sort(names.begin(), names.end());
        return names;
    }

    // A child that starts like the program (capture, collector), logs and then crashes.
    void CrashAChild(int* signal)
    {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, STDERR_FILENO);
            trace_capture_start();
            CrashReports reports(docs.dir, folder);
            reports.crashReportsSetUp();
            ios_printf("before the crash");
            trace_capture_flush();
            ios_printf("in the pipe at the crash");
            *(volatile int*)nullptr = 53;  // the test's crash
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended without a crash, status " << status;
        *signal = WTERMSIG(status);
    }

    TempDocuments docs;
    std::string folder = docs.dir + "/Library/Caches/CrashReporter";
};

}  // namespace

TEST_F(CrashReportsTest, ACrashedChildLeavesAReportTheNextStartWritesAndPurges)
{
    int signal = 0;
    ASSERT_NO_FATAL_FAILURE(CrashAChild(&signal));
    EXPECT_EQ(signal, SIGSEGV);
    // The crashing process's own lines, in order, in its trace file.
    std::string trace = docs.Read("trace.txt");
    size_t before = trace.find("before the crash\n"), pipe = trace.find("in the pipe at the crash\n"),
           callback = trace.find("==============CrashCallBack\n");
    ASSERT_NE(callback, std::string::npos) << trace;
    EXPECT_LT(before, pipe);
    EXPECT_LT(pipe, callback);

    PlatformCrashReporter collector(folder, {});
    ASSERT_TRUE(collector.HasPendingCrashReport());

    LoggedLines log;
    CrashReports next(docs.dir, folder);
    next.crashReportsSetUp();
    std::vector<std::string> lines = log.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Report: Process:", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("Exception Type:  SIGSEGV"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(" at 0x0000000000000000"), std::string::npos) << lines[0];
    EXPECT_FALSE(collector.HasPendingCrashReport());

    std::vector<std::string> files = Crashfiles();
    ASSERT_EQ(files.size(), 2u);
    // One time stamp; the raw data sorts before the text.
    EXPECT_EQ(files[0].substr(0, 25), files[1].substr(0, 25));
    EXPECT_EQ(files[0].substr(25), "-bin.txt");
    EXPECT_EQ(files[1].substr(25), ".txt");
    EXPECT_EQ("Report: " + docs.Read(files[1].c_str()), lines[0]);
    CrashReport raw;
    ASSERT_TRUE(CrashReportParse(docs.Read(files[0].c_str()), &raw));
    EXPECT_EQ(raw.signalName, "SIGSEGV");
    EXPECT_EQ(raw.address, 0u);
    EXPECT_NE(raw.pid, (long)getpid());
    EXPECT_EQ(docs.Mode(files[1].c_str()), 0600u);
}

TEST_F(CrashReportsTest, OldestCrashFilesArePrunedToTwentyBeforeTheNewPair)
{
    int signal = 0;
    ASSERT_NO_FATAL_FAILURE(CrashAChild(&signal));
    for (int i = 0; i < 25; i++) {
        char name[64];
        snprintf(name, sizeof(name), "crash-2020-01-01-00_00_%02d.txt", i);
        std::ofstream(docs.Path(name)) << i;
    }
    std::ofstream(docs.Path("trace0.txt")) << "kept";
    LoggedLines log;
    CrashReports next(docs.dir, folder);
    next.crashReportsSetUp();
    std::vector<std::string> files = Crashfiles();
    ASSERT_EQ(files.size(), 21u);
    EXPECT_EQ(files[0], "crash-2020-01-01-00_00_06.txt");
    EXPECT_TRUE(docs.Exists("trace0.txt"));
}

TEST_F(CrashReportsTest, AReportThatCannotBeReadStaysPending)
{
    const char* reports[] = {
        "",
        "not a report\nend\n",
        "hublio-crash-report 1\nprocess p\npid 1\n",  // cut short: no end
        "hublio-crash-report 1\nprocess p\npid x\nversion 0\ntime 1\nsignal 11 SIGSEGV\ncode 1\naddress 0x0\npc 0x0\n"
        "thread 1\nend\n",
        "hublio-crash-report 1\nprocess p\npid 1\nversion 0\ntime 1\nsignal 11\ncode 1\naddress 0x0\npc 0x0\n"
        "thread 1\nend\n",
    };
    std::string live = folder + "/live_report.crash";
    for (const char* data : reports) {
        ASSERT_EQ(system(("mkdir -p " + folder).c_str()), 0);
        std::ofstream(live) << data;
        LoggedLines log;
        CrashReports next(docs.dir, folder);
        next.crashReportsSetUp();
        EXPECT_TRUE(log.Take().empty()) << data;
        EXPECT_TRUE(Crashfiles().empty()) << data;
        EXPECT_TRUE(PlatformCrashReporter(folder, {}).HasPendingCrashReport()) << data;
    }
}
