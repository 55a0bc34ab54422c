// The UI's command keys of the audio device, through the event ring to the core's command
// handler and on to the call audio device of the process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ios/core/ios_main.h"
#include "client/ios/core/ios_tables.h"
#include "client/ios/ios_async/main_requests.h"
#include "test/audio/coreaudio/ios_dsp_fixture.h"

namespace {

class NoRequests : public UMainRequests {
public:
    void MainNetworkReset() override {}
    void MainAudioSessionChange() override {}
};

class CommandKeys : public IosDspTest {
protected:
    void Command(const char* key, const char* value)
    {
        ASSERT_TRUE(events.Enqueue(1, {IosArg::Text(key), IosArg::Text(value)}));
        MainRequestTake(&theEventQueue, &requests);
        Pass(0);
    }

    IosEvent events{iosEventTable, iosEventCount};
    NoRequests requests;
};

TEST_F(CommandKeys, ReachTheAudioDeviceWithTheirFlags)
{
    ASSERT_TRUE(EventQueueInit(&theEventQueue, iosEventTable, iosEventCount));
    CoreAudioSimAddDevice(UsbHeadset("Evolve 75", "AppleUSB:Evolve 75:1"));
    CoreAudioSimAddDevice(Microphone("Mic", "mic"));
    Create();
    Pass(0);
    struct Step {
        const char* key;
        const char* value;
        size_t lists;  // device lists reported so far
        size_t keys;   // hook keys reported so far
    } steps[] = {
        {"DSP/HEADSET-PLUGGED", "1", 1, 0},
        {"DSP/HEADSET-PLUGGED", "1", 1, 0},  // unchanged: no query
        {"DSP/HEADSET-PLUGGED", "0", 2, 0},
        {"DSP/HEADSET-PLUGGED", "1", 3, 0},
        {"DSP/HEADSET-PLUGGED", "", 4, 0},  // empty is false
        {"DSP/AUDIO-DEVICES-UPDATED", "", 5, 0},
        {"DSP/HEADSET-HOOK", "", 5, 1},
        {"PHONE/AUDIO-FOCUS-LOSS", "1", 5, 1},
        {"DSP/UNKNOWN", "1", 5, 1},
    };
    user.lists.clear();
    for (const Step& s : steps) {
        Command(s.key, s.value);
        EXPECT_EQ(user.lists.size(), s.lists) << s.key << " " << s.value;
        EXPECT_EQ(user.keys.size(), s.keys) << s.key << " " << s.value;
    }
    EXPECT_EQ(user.keys, (std::vector<std::string>{"AppleUSB:Evolve 75:1\nAppleUSB:Evolve 75:1 129"}));
    EXPECT_EQ(Logged("Audio focus loss 1"), 1);
}

TEST_F(CommandKeys, EarpieceProximityTurnsTheSpeakerIntoTheHandset)
{
    ASSERT_TRUE(EventQueueInit(&theEventQueue, iosEventTable, iosEventCount));
    CoreAudioSimAddDevice(Microphone("Mic", "mic"));
    CoreAudioSimAddDevice(Speaker("Spk", "spk"));
    Create();
    Start("mic\nspk");
    PlatformMainQueueDrain();
    EXPECT_EQ(PlatformAppDelegateTakeCalls(), (std::vector<std::string>{"onSpeakerphoneStart_:"}));
    Command("DSP/EARPIECE-PROXIMITY", "1");
    PlatformMainQueueDrain();
    EXPECT_EQ(PlatformAppDelegateTakeCalls(), (std::vector<std::string>{"onHandsetStart_:"}));
    Command("DSP/EARPIECE-PROXIMITY", "0");
    PlatformMainQueueDrain();
    EXPECT_EQ(PlatformAppDelegateTakeCalls(), (std::vector<std::string>{"onSpeakerphoneStart_:"}));
    dsp->StopDevice(nullptr);
    Advance(1000);
}

TEST_F(CommandKeys, AnAudioSessionChangeSetsTheDeviceUpAgainOncePerWakeUp)
{
    ASSERT_TRUE(EventQueueInit(&theEventQueue, iosEventTable, iosEventCount));
    ASSERT_TRUE(AsyncQueueInit(&theAsyncQueue, iosAsyncTable, iosAsyncCount));
    CoreAudioSimAddDevice(Microphone("Mic", "mic"));
    Create();
    ios_main core(mux);
    for (int posts : {1, 5, 4}) {
        int before = Logged("AUDIO update_dsp(0)");
        for (int i = 0; i < posts; i++) MainPostAudioSessionChange();
        MainRequestTake(&theEventQueue, &core);
        // Four posts bring the counter round to the value acknowledged: nothing to do.
        EXPECT_EQ(Logged("AUDIO update_dsp(0)") - before, posts % 4 ? 1 : 0) << posts << " posts";
    }
}

}  // namespace
