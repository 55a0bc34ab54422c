// The driver's files: where the trace goes, the note of the trace directory, and the debug file
// of the running check, whose contents come from other applications' names.
#include <climits>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "citrix_driver/driver_trace.h"
#include "citrix_driver/hublio_plugin_app.h"
#include "test/data_files.h"

namespace {

const char* const vars[] = {"HOME", "TMPDIR", "HUBLIO_DOCUMENTS", "HUBLIO_BUNDLE_ID", "HUBLIO_RUNNING_APPS",
                            "HUBLIO_DRIVER_DEBUG"};

class DriverFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* v : vars) {
            const char* value = getenv(v);
            saved.emplace_back(v, value ? value : "\x01");
            unsetenv(v);
        }
        char tmpl[] = "/tmp/hublio-driver-files-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override
    {
        for (auto& [name, value] : saved) {
            if (value == "\x01") unsetenv(name.c_str());
            else setenv(name.c_str(), value.c_str(), 1);
        }
        std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    std::vector<std::pair<std::string, std::string>> saved;
    std::string dir;
};

TEST_F(DriverFilesTest, TraceAndSocketPaths)
{
    struct Case {
        const char* home;
        const char* tmpdir;
        const char* trace;
        const char* socket;
    } cases[] = {
        {"/h", "/t/", "/h/Library/Containers/org.x/Data/Documents/hublioPlugin.txt",
         "/h/Library/Containers/org.x/Data/Documents/citrix"},
        {nullptr, "/t/", "/t/hublioPlugin.txt", nullptr},
        {nullptr, nullptr, "/tmp/hublioCitrixPlugin.txt", nullptr},
    };
    setenv("HUBLIO_BUNDLE_ID", "org.x", 1);
    for (const Case& c : cases) {
        if (c.home) setenv("HOME", c.home, 1);
        else unsetenv("HOME");
        if (c.tmpdir) setenv("TMPDIR", c.tmpdir, 1);
        else unsetenv("TMPDIR");
        EXPECT_EQ(DriverTracePath(), c.trace);
        if (c.socket) {
            EXPECT_EQ(DriverSocketPath(), c.socket);
        }
    }
}

TEST_F(DriverFilesTest, TraceFileOnlyAsOwnRegularFile)
{
    std::string path = dir + "/trace.txt";
    ASSERT_TRUE(DriverTraceOpen(path.c_str()));
    DriverTrace("line %d\n", 1);
    DriverTraceClose();
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(ReadTextFile(path), "line 1\n");
    // Reopening truncates.
    ASSERT_TRUE(DriverTraceOpen(path.c_str()));
    DriverTraceClose();
    EXPECT_EQ(ReadTextFile(path), "");

    // A link planted at the path, a folder, and a file of another user are left alone.
    std::string target = dir + "/target.txt";
    std::ofstream(target) << "keep";
    std::string link = dir + "/link.txt";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_FALSE(DriverTraceOpen(link.c_str()));
    EXPECT_FALSE(DriverTraceOpen(dir.c_str()));
    std::string foreign = dir + "/foreign.txt";
    std::ofstream(foreign) << "keep";
    if (chown(foreign.c_str(), 65534, 65534) == 0) {
        EXPECT_FALSE(DriverTraceOpen(foreign.c_str()));
    }
    EXPECT_FALSE(DriverTraceIsOpen());
    EXPECT_EQ(ReadTextFile(target), "keep");
    EXPECT_EQ(ReadTextFile(foreign), "keep");
}

TEST_F(DriverFilesTest, TraceDirectoryNote)
{
    std::string docs = dir + "/a/b/docs";
    setenv("HUBLIO_DOCUMENTS", docs.c_str(), 1);
    GetTraceDirectory();
    struct stat st;
    ASSERT_EQ(stat(docs.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(ReadTextFile(docs + "/hublioPlugingTraceDir.txt"), "GetTraceDirectory " + docs + "\n");
}

TEST_F(DriverFilesTest, RunningCheckAndItsBoundedDebugFile)
{
    std::string docs = dir + "/docs";
    std::string run = dir + "/run";
    ASSERT_EQ(mkdir(docs.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    setenv("HUBLIO_DOCUMENTS", docs.c_str(), 1);
    setenv("HUBLIO_RUNNING_APPS", run.c_str(), 1);
    setenv("HUBLIO_BUNDLE_ID", "org.hublio.files", 1);
    auto entry = [&](const std::string& name, long pid) { std::ofstream(run + "/" + name) << pid; };
    for (int i = 0; i < 100; i++) entry("com.example.app" + std::to_string(i), getpid());
    entry("line\nbreak\x1b[2J", getpid());
    entry(std::string(NAME_MAX, 'x'), getpid());
    entry("org.hublio.files", INT_MAX);  // no such process

    struct Case {
        const char* debug;
        bool pluginLive;
        bool running;
        bool file;
    } cases[] = {
        {nullptr, false, false, false},
        {"1", false, false, true},
        {"1", true, true, true},
        {"0", true, true, false},
    };
    for (const Case& c : cases) {
        unlink(DriverDebugFilePath().c_str());
        if (c.debug) setenv("HUBLIO_DRIVER_DEBUG", c.debug, 1);
        else unsetenv("HUBLIO_DRIVER_DEBUG");
        entry("org.hublio.files", c.pluginLive ? getpid() : INT_MAX);
        EXPECT_EQ(IsHublioPluginRunning(), c.running);
        std::string text = ReadTextFile(DriverDebugFilePath());
        EXPECT_EQ(!text.empty(), c.file);
        if (text.empty()) continue;
        EXPECT_EQ(DriverDebugFilePath(), docs + "/hublioRunningApps.txt");
        std::istringstream lines(text);
        std::string line;
        size_t count = 0;
        while (std::getline(lines, line)) {
            count++;
            EXPECT_LE(line.size(), runningDebugMaxIdLength);
            for (char ch : line) EXPECT_TRUE(ch >= 0x20 && ch != 0x7f) << line;
        }
        EXPECT_EQ(count, runningDebugMaxApps + 1);  // the last line counts the rest
        EXPECT_NE(text.find("more\n"), std::string::npos);
        struct stat st;
        ASSERT_EQ(stat(DriverDebugFilePath().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

}  // namespace
