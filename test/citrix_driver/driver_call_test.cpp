// The in-session client's calls through the relay driver: the fake client host loads the built
// driver, the session's frames go through its channel to the built hublioPlugin (a temporary
// HOME, only the loopback address 127.0.0.6, a microphone that plays a 1 kHz tone, a speaker
// that records, simulated cameras showing their counter pattern) and aiortc on 127.0.0.7 is the
// far peer. In the audio call both hear the other's tone; in the video call aiortc reads the
// cameras' counters back as in the program's own video call. After the hang-up the client's
// close tells hublioPlugin "ClosePlugin" and it quits with status 0, its socket gone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "test/citrix_driver/driver_link.h"
#include "test/client/ios/plugin/plugin_call.h"

namespace {

void CallThroughTheDriver(const std::function<void(CallHarness*, AiortcPeer*, const PluginChild&)>& play)
{
    PluginChild plugin;
    AiortcPeer aiortc("127.0.0.7");
    ASSERT_TRUE(plugin.Start(CallEnvironment(plugin, "127.0.0.6")));
    ASSERT_TRUE(plugin.WaitForSocket()) << plugin.Log();
    // The driver finds hublioPlugin's socket and its running entry as the client's user would.
    setenv("HOME", plugin.home.c_str(), 1);
    setenv("HUBLIO_RUNNING_APPS", plugin.running.c_str(), 1);
    for (const char* v : {"HUBLIO_DOCUMENTS", "HUBLIO_BUNDLE_ID", "HUBLIO_OPEN_COMMAND"}) unsetenv(v);
    auto host = std::make_unique<FakeClientHost>();
    ASSERT_TRUE(host->Loaded());
    ASSERT_EQ(host->Open(), 0);
    DriverLink link(host.get());
    CallHarness call(&link);

    play(&call, &aiortc, plugin);

    EXPECT_EQ(host->Close(), 0);
    EXPECT_EQ(plugin.Wait(), 0) << plugin.Log();
    EXPECT_FALSE(std::filesystem::exists(plugin.socketPath));
}

TEST(DriverCall, AudioBothWaysThroughTheDriverThenTheCloseQuitsHublioPlugin)
{
    CallThroughTheDriver([](CallHarness* call, AiortcPeer* aiortc, const PluginChild& plugin) {
        ExpectAudioCall(call, aiortc, plugin);
    });
}

TEST(DriverCall, VideoThroughTheDriverThenTheCloseQuitsHublioPlugin)
{
    CallThroughTheDriver([](CallHarness* call, AiortcPeer* aiortc, const PluginChild& plugin) {
        ExpectVideoCall(call, aiortc, plugin);
    });
}

}  // namespace
