// The driver loaded by a fake client with the built hublioPlugin at the other end of the
// "citrix" socket: the session's announcement links the two, and the client's close tells
// hublioPlugin "ClosePlugin", on which it quits.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>

#include "platform/documents/documents_dir.h"
#include "test/citrix_driver/fake_client_host.h"
#include "test/client/ios/plugin/log_order.h"
#include "test/remote_services/call/session_client.h"
#include "test/remote_services/remote_test_frames.h"
#include "test/data_files.h"

namespace {

using Clock = std::chrono::steady_clock;
// Generous: the program runs under the sanitizers and CI shares its cores.
constexpr auto patience = std::chrono::seconds(30);
constexpr int patienceMs = 30000;

// A control text of the session, with its terminating byte.
Bytes SessionControl(const std::string& text)
{
    return Frame(0, text + std::string(1, '\0'));
}

class PluginProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/hublio-driver-plugin-XXXXXX";
        ASSERT_TRUE(mkdtemp(tmpl));
        dir = tmpl;
        home = dir + "/home";
        run = dir + "/run";
        ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
        ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
        socketPath = home + "/Library/Containers/" HUBLIO_DEFAULT_BUNDLE_ID "/Data/Documents/citrix";
        for (const char* v : {"HOME", "HUBLIO_DOCUMENTS", "HUBLIO_BUNDLE_ID", "HUBLIO_OPEN_COMMAND", "HUBLIO_RUNNING_APPS"}) {
            const char* value = getenv(v);
            saved.emplace_back(v, value ? value : "\x01");
            unsetenv(v);
        }
        // The driver and hublioPlugin find the same Documents directory under this HOME.
        setenv("HOME", home.c_str(), 1);
        setenv("HUBLIO_RUNNING_APPS", run.c_str(), 1);
        ASSERT_TRUE(host.Loaded());
    }
    void TearDown() override
    {
        if (opened) host.Close();
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        for (auto& [name, value] : saved) {
            if (value == "\x01") unsetenv(name.c_str());
            else setenv(name.c_str(), value.c_str(), 1);
        }
        std::filesystem::remove_all(dir);
    }

    // Starts hublioPlugin, waits for its socket and lists it as running.
    void Start()
    {
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int out = open((dir + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = open((dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(err, 2);
            execl(HUBLIO_PLUGIN, HUBLIO_PLUGIN, (char*)nullptr);
            _exit(127);
        }
        auto end = Clock::now() + patience;
        struct stat st;
        while (Clock::now() < end && !(lstat(socketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(S_ISSOCK(st.st_mode)) << ReadTextFile(dir + "/stderr");
        std::ofstream(run + "/" HUBLIO_DEFAULT_BUNDLE_ID) << pid;
    }

    // The exit status, -1 when the process did not end by itself.
    int Wait()
    {
        auto end = Clock::now() + patience;
        int status = 0;
        while (Clock::now() < end) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    FakeClientHost host;
    bool opened = false;
    std::string dir, home, run, socketPath;
    pid_t pid = -1;
    std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(PluginProgramTest, TheSessionLinksToHublioPluginAndTheCloseQuitsIt)
{
    Start();
    ASSERT_EQ(host.Open(), 0);
    opened = true;
    host.Feed(SessionControl("hublioServerConnected"));
    // The driver's own word, and hublioPlugin's greeting relayed.
    EXPECT_TRUE(host.WaitFramesWith({"\"MTU\"", "hublioDllConnected", "hublioDllConnected"}, patienceMs))
        << ReadTextFile(dir + "/stderr");

    opened = false;
    EXPECT_EQ(host.Close(), 0);
    EXPECT_EQ(Wait(), 0) << ReadTextFile(dir + "/stderr");
    EXPECT_FALSE(std::filesystem::exists(socketPath));
    // The log says why the program quits and ends as a quit on a signal does.
    const std::string err = ReadTextFile(dir + "/stderr");
    EXPECT_EQ(MissingInOrder(err, {"didFinishLaunching", "ClosePlugin from the relay: the application quits",
                                   "onResetNotify", "Client iOS shutdown done", "applicationWillTerminate",
                                   "Application ended with status 0"}),
              "")
        << "missing or out of order\n"
        << err;
}

// hublioPlugin serves, but the driver looks for it among other running applications (another
// TMPDIR, say): its bind finds the path live and leaves it to hublioPlugin, saying why, and so
// does its close. hublioPlugin keeps its socket file and serves on.
TEST_F(PluginProgramTest, ADriverThatDoesNotFindHublioPluginLeavesItsSocketAlone)
{
    Start();
    struct stat served;
    ASSERT_EQ(lstat(socketPath.c_str(), &served), 0);
    const std::string elsewhere = dir + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    setenv("HUBLIO_RUNNING_APPS", elsewhere.c_str(), 1);
    ASSERT_EQ(host.Open(), 0);
    opened = true;
    host.Feed(SessionControl("hublioServerConnected"));
    // The first bind and the retry a second later; or the retry taking the path over.
    const std::string trace = home + "/Library/Containers/" HUBLIO_DEFAULT_BUNDLE_ID "/Data/Documents/hublioPlugin.txt";
    auto count = [](const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
        return n;
    };
    auto end = Clock::now() + patience;
    std::string said;
    while (Clock::now() < end && count(said, "::SocketShutdown sockets=") < 2 && count(said, "::SocketBindResult") == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        said = ReadTextFile(trace);
    }
    EXPECT_EQ(count(said, "::SocketBindResult"), 0u) << "the driver bound hublioPlugin's path\n" << said;
    EXPECT_NE(said.find("a running process listens on " + socketPath), std::string::npos) << said;
    opened = false;
    EXPECT_EQ(host.Close(), 0);

    struct stat now;
    ASSERT_EQ(lstat(socketPath.c_str(), &now), 0) << "hublioPlugin's socket file is gone";
    EXPECT_EQ(now.st_ino, served.st_ino) << "hublioPlugin's socket file was replaced";
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "hublioPlugin is running";
    SessionClient client;
    EXPECT_TRUE(client.Connect(socketPath, patienceMs)) << "hublioPlugin still takes a connection";
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    EXPECT_EQ(Wait(), 0) << ReadTextFile(dir + "/stderr");
}

}  // namespace
