// An audio call through the running hublioPlugin: started with a temporary HOME, only the
// loopback address 127.0.0.4 as its machine's interface, a microphone that plays a 1 kHz tone
// and a speaker that records into a file; the test plays the in-session client on its socket
// with aiortc on 127.0.0.5 as the far peer. aiortc hears the microphone's tone, the speaker
// plays aiortc's, the hang-up closes the media, and SIGTERM ends the program with status 0,
// nothing left behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test/client/ios/plugin/plugin_call.h"
#include "test/remote_services/call/session_client.h"

namespace {

// The processes whose parent is pid.
std::vector<std::string> ChildrenOf(pid_t pid)
{
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        std::string stat = ReadTextFile(e.path().string() + "/stat");
        size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        // After the name: state, then the parent's id.
        if (atoi(stat.c_str() + close + 4) == pid) found.push_back(stat.substr(0, close + 1));
    }
    return found;
}

TEST(PluginCall, AudioBothWaysWithAiortcThenQuitsCleanly)
{
    PluginChild plugin;
    // aiortc imports while the program starts.
    AiortcPeer aiortc("127.0.0.5");
    ASSERT_TRUE(plugin.Start(CallEnvironment(plugin, "127.0.0.4")));
    ASSERT_TRUE(plugin.WaitForSocket()) << plugin.Log();
    SessionClient link;
    ASSERT_TRUE(link.Connect(plugin.socketPath, 30000));
    CallHarness call(&link);
    ExpectAudioCall(&call, &aiortc, plugin);
    EXPECT_EQ(ChildrenOf(plugin.pid), std::vector<std::string>{}) << "hublioPlugin started no process";

    ASSERT_EQ(kill(plugin.pid, SIGTERM), 0);
    EXPECT_TRUE(call.WaitFor("hublioDllDisconnected", 30000));
    EXPECT_EQ(plugin.Wait(), 0);
    std::string log = plugin.Log();
    EXPECT_EQ(MissingInOrder(log, {"applicationWillFinishLaunching", "didFinishLaunching", "applicationDidBecomeActive",
                                   "Application termination request by signal 15", "applicationShouldTerminate",
                                   "onResetNotify", "Client iOS shutdown done", "applicationWillTerminate",
                                   "Application ended with status 0"}),
              "")
        << "missing or out of order\n"
        << log;
    EXPECT_FALSE(std::filesystem::exists(plugin.socketPath));
    EXPECT_FALSE(std::filesystem::exists(plugin.running + "/org.hublio.plugin"));
}

}  // namespace
