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

#include "test/client/ios/plugin/plugin_child.h"
#include "test/remote_services/call/session_client.h"
#include "test/remote_services/remote_test_frames.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto patience = PluginChild::patience;

Bytes Control(const std::string& mt)
{
    return Frame(0, R"({"inf":"StaticVirtualChannel","mt":")" + mt + R"("})");
}

class PluginProcess : public ::testing::Test {
protected:
    void Start()
    {
        // A launcher application runs: this test process stands for it.
        std::ofstream(plugin.running + "/org.hublio.launcher") << getpid() << "\n";
        ASSERT_TRUE(plugin.Start());
    }

    // Connects once the program listens on its socket.
    bool Connect() { return plugin.WaitForSocket() && client.Connect(plugin.socketPath, 30000); }

    // Exactly n bytes, or fewer when the peer closed or the wait ran out.
    Bytes Receive(size_t n)
    {
        Bytes got;
        auto end = Clock::now() + patience;
        while (got.size() < n && Clock::now() < end) {
            pollfd p = {client.fd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            byte buf[256];
            ssize_t r = read(client.fd, buf, std::min(sizeof(buf), n - got.size()));
            if (r <= 0) break;
            got.insert(got.end(), buf, buf + r);
        }
        return got;
    }

    bool Send(const Bytes& b) { return write(client.fd, b.data(), b.size()) == (ssize_t)b.size(); }

    void RunOnce(bool serverPresent);

    PluginChild plugin;
    SessionClient client;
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
    ASSERT_TRUE(Connect()) << plugin.Log();
    EXPECT_EQ(Receive(Control("hublioDllConnected").size()), Control("hublioDllConnected"));
    ASSERT_TRUE(Send(Control("TimerOnTimeout")));
    EXPECT_EQ(Receive(5), Bytes({0, 0, 0, 0, 3})) << "the ping is answered";
    if (serverPresent) {
        ASSERT_TRUE(Send(Control("hublioServerConnected")));
        EXPECT_EQ(Receive(Control("hublioDllConnected").size()), Control("hublioDllConnected"));
    }

    struct stat st;
    ASSERT_EQ(lstat(plugin.socketPath.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string listed = ReadTextFile(plugin.running + "/org.hublio.plugin");
    EXPECT_EQ(listed, std::to_string(plugin.pid) + "\n") << "the workspace lists the running plug-in";

    ASSERT_EQ(kill(plugin.pid, SIGTERM), 0);
    // The relay hears the goodbye, then the end of the connection.
    EXPECT_EQ(Receive(Control("hublioDllDisconnected").size()), Control("hublioDllDisconnected"));
    EXPECT_TRUE(Receive(1).empty());
    EXPECT_EQ(plugin.Wait(), 0);

    std::string out = plugin.Out();
    EXPECT_NE(out.find("socket:     " + plugin.socketPath), std::string::npos) << out;
    std::string err = plugin.Log();
    EXPECT_EQ(MissingInOrder(err, {"applicationWillFinishLaunching", "Launcher application is running org.hublio.launcher",
                                   "Distributed notification KillClientLauncher org.hublio.launcher",
                                   "didFinishLaunching", "applicationDidBecomeActive",
                                   "Application termination request by signal 15", "applicationShouldTerminate",
                                   "onResetNotify", "Client iOS shutdown done", "applicationWillTerminate",
                                   "Application ended with status 0"}),
              "")
        << "missing or out of order\n"
        << err;
    // What stays is the user's: the folders and the trace file, which holds the shutdown too.
    std::set<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(plugin.documents)) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"Downloads", "NotificationTones", "Ringtones", "trace.txt"}));
    EXPECT_NE(ReadTextFile(plugin.documents + "/trace.txt").find("applicationShouldTerminate"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(plugin.running + "/org.hublio.plugin")) << "no longer listed as running";
    close(client.fd);
    client.fd = -1;
}

}  // namespace
