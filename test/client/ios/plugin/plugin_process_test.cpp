// hublioPlugin as a user starts it: with a HOME of its own it makes its Documents folder and the
// remote-services socket there, is listed among the running applications, tells a running
// launcher to quit, greets a relay that connects, answers its ping, and on SIGTERM says goodbye
// to the relay, quits through the core's shutdown with status 0 and leaves neither socket nor
// running entry behind.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "test/remote_services/remote_test_frames.h"
#include "test/data_files.h"

namespace {

using Clock = std::chrono::steady_clock;
// Generous: the program runs under the sanitizers and CI shares its cores.
constexpr auto patience = std::chrono::seconds(30);

Bytes Control(const std::string& mt)
{
    return Frame(0, R"({"inf":"StaticVirtualChannel","mt":")" + mt + R"("})");
}

class PluginProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dirTemplate[] = "/tmp/hublio-plugin-XXXXXX";
        ASSERT_TRUE(mkdtemp(dirTemplate));
        dir = dirTemplate;
        home = dir + "/home";
        ASSERT_TRUE(std::filesystem::create_directory(home));
        documents = home + "/Library/Containers/org.hublio.plugin/Data/Documents";
        running = dir + "/running";
        // A launcher application runs: this test process stands for it.
        std::filesystem::create_directory(running);
        std::ofstream(running + "/org.hublio.launcher") << getpid() << "\n";
        socketPath = documents + "/citrix";
    }
    void TearDown() override
    {
        if (fd >= 0) close(fd);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove_all(dir);
    }

    void Start()
    {
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int out = open((dir + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = open((dir + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(out, 1);
            dup2(err, 2);
            setenv("HOME", home.c_str(), 1);
            setenv("HUBLIO_RUNNING_APPS", running.c_str(), 1);
            unsetenv("HUBLIO_DOCUMENTS");
            unsetenv("HUBLIO_BUNDLE_ID");
            execl(HUBLIO_PLUGIN, HUBLIO_PLUGIN, (char*)nullptr);
            _exit(127);
        }
    }

    // Connects once the socket file is there.
    bool Connect()
    {
        auto end = Clock::now() + patience;
        while (Clock::now() < end) {
            struct stat st;
            if (lstat(socketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
                fd = socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un a = {};
                a.sun_family = AF_UNIX;
                snprintf(a.sun_path, sizeof(a.sun_path), "%s", socketPath.c_str());
                if (connect(fd, (sockaddr*)&a, sizeof(a)) == 0) return true;
                close(fd);
                fd = -1;
            }
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Exactly n bytes, or fewer when the peer closed or the wait ran out.
    Bytes Receive(size_t n)
    {
        Bytes got;
        auto end = Clock::now() + patience;
        while (got.size() < n && Clock::now() < end) {
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            byte buf[256];
            ssize_t r = read(fd, buf, std::min(sizeof(buf), n - got.size()));
            if (r <= 0) break;
            got.insert(got.end(), buf, buf + r);
        }
        return got;
    }

    bool Send(const Bytes& b) { return write(fd, b.data(), b.size()) == (ssize_t)b.size(); }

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

    void RunOnce(bool serverPresent);

    std::string dir, home, documents, socketPath, running;
    pid_t pid = -1;
    int fd = -1;
};

// Quit with the session side announced (the executors have joined the audio service and the
// ringer, which wait for them) and without (they never joined, and must not leave).
TEST_F(PluginProcess, ServesTheRelayAndQuitsCleanlyOnSigterm)
{
    for (bool serverPresent : {true, false}) {
        SCOPED_TRACE(serverPresent ? "session side announced" : "no session side");
        RunOnce(serverPresent);
        if (HasFatalFailure()) return;
    }
}

void PluginProcess::RunOnce(bool serverPresent)
{
    Start();
    ASSERT_TRUE(Connect()) << ReadTextFile(dir + "/stderr");
    EXPECT_EQ(Receive(Control("hublioDllConnected").size()), Control("hublioDllConnected"));
    ASSERT_TRUE(Send(Control("TimerOnTimeout")));
    EXPECT_EQ(Receive(5), Bytes({0, 0, 0, 0, 3})) << "the ping is answered";
    if (serverPresent) {
        ASSERT_TRUE(Send(Control("hublioServerConnected")));
        EXPECT_EQ(Receive(Control("hublioDllConnected").size()), Control("hublioDllConnected"));
    }

    struct stat st;
    ASSERT_EQ(lstat(socketPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string listed = ReadTextFile(running + "/org.hublio.plugin");
    EXPECT_EQ(listed, std::to_string(pid) + "\n") << "the workspace lists the running plug-in";

    ASSERT_EQ(kill(pid, SIGTERM), 0);
    // The relay hears the goodbye, then the end of the connection.
    EXPECT_EQ(Receive(Control("hublioDllDisconnected").size()), Control("hublioDllDisconnected"));
    EXPECT_TRUE(Receive(1).empty());
    EXPECT_EQ(Wait(), 0);

    std::string out = ReadTextFile(dir + "/stdout");
    EXPECT_NE(out.find("socket:     " + socketPath), std::string::npos) << out;
    std::string err = ReadTextFile(dir + "/stderr");
    size_t at = 0;
    for (const char* line : {"applicationWillFinishLaunching", "Launcher application is running org.hublio.launcher",
                             "Distributed notification KillClientLauncher org.hublio.launcher", "didFinishLaunching", "applicationDidBecomeActive",
                             "Application termination request by signal 15", "applicationShouldTerminate",
                             "onResetNotify", "Client iOS shutdown done", "applicationWillTerminate",
                             "Application ended with status 0"}) {
        size_t found = err.find(std::string("\n") + line, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << err;
        if (found != std::string::npos) at = found + 1;
    }
    // What stays is the user's: the folders and the trace file, which holds the shutdown too.
    std::set<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(documents)) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"Downloads", "NotificationTones", "Ringtones", "trace.txt"}));
    EXPECT_NE(ReadTextFile(documents + "/trace.txt").find("applicationShouldTerminate"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(running + "/org.hublio.plugin")) << "no longer listed as running";
    close(fd);
    fd = -1;
}

}  // namespace
