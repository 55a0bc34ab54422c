// The audio proxy of an in-session instance over the plug-in's real audio service on the
// simulated CoreAudio devices: the session's local audio service lists the Mac's devices as the
// plug-in reports them, follows a headset plugged in and unplugged there, and loses them all
// when the remote client goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "audio/coreaudio/audio_phone.h"
#include "audio/coreaudio/ios_dsp.h"
#include "platform/coreaudio/coreaudio_testing.h"
#include "platform/main_queue/main_queue.h"
#include "sdk/common/log/instance_log.h"
#include "test/remote_services/remote_proxy_fixture.h"

namespace {

class PlugInLog : public IInstanceLog {
public:
    const char* GetAppName() override { return "plug-in"; }
    const char* GetAppDomain() override { return ""; }
};

class PlugInOwner : public UAudioIo {
public:
    void CloseAudioIoComplete() override { closed = true; }
    bool closed = false;
};

class RemoteProxyDevicesTest : public RemoteProxyTest {
protected:
    // The plug-in's executors drive its audio service on the simulated devices: a USB headset,
    // and the built-in microphone and output as the system's defaults.
    IRemoteServicesExecutors* PlugInExecutors() override
    {
        CoreAudioSimReset();
        PlatformMainQueueDrain();
        CoreAudioSimAddDevice({"Headset A", "headset-a", "Headset A:1a2b:3c4d", kAudioDeviceTransportTypeUSB, 1, 2, 48000});
        AudioObjectID microphone = CoreAudioSimAddDevice(
            {"Built-in Microphone", "built-in-microphone", "", kAudioDeviceTransportTypeBuiltIn, 1, 0, 48000});
        AudioObjectID output = CoreAudioSimAddDevice(
            {"Built-in Output", "built-in-output", "", kAudioDeviceTransportTypeBuiltIn, 0, 2, 48000});
        CoreAudioSimSetDefaultInput(microphone);
        CoreAudioSimSetDefaultOutput(output);
        phone = IAudioPhone::Create(mux, &log, 160, nullptr, nullptr);
        plugInAudio = IAudioIo::Create(mux, phone, 160, &plugInSettings);
        plugInAudio->Initialize(&owner, nullptr);
        RemoteMediaResources resources = {mux, &sockets, &sockets, &sockets, &mediaProvider, &socketContext};
        plugInExecutors = std::make_unique<RemoteServicesExecutors>(resources, plugInAudio, &ringerIo);
        audioQueries.clear();
        return plugInExecutors.get();
    }
    void TearDown() override
    {
        // The executor leaves the plug-in's service when the session side goes; then it closes.
        Recv(R"({"inf":"StaticVirtualChannel","mt":"hublioServerDisconnected"})");
        plugInAudio->Close(&owner);
        for (int i = 0; i < 100 && !owner.closed; i++) {
            Carry();
            PlatformMainQueueDrain();
        }
        EXPECT_TRUE(owner.closed);
        delete plugInAudio;
        delete phone;
        RemoteProxyTest::TearDown();
        CoreAudioSimReset();
        PlatformMainQueueDrain();
    }
    // Both sides and the platform's notifications until all is quiet: the device's pipe is
    // read as a loop pass would when it is readable.
    void Settle()
    {
        static_cast<UIoContext*>(static_cast<ios_dsp*>(phone))->IoContextNotify(true, false);
        for (int i = 0; i < 10; i++) {
            Carry();
            if (!PlatformMainQueueDrain()) break;
        }
        Carry();
    }

    PlugInLog log;
    PlugInOwner owner;
    MediaIoSettings plugInSettings;
    IAudioPhone* phone = nullptr;
    IAudioIo* plugInAudio = nullptr;
    std::unique_ptr<RemoteServicesExecutors> plugInExecutors;
};

TEST_F(RemoteProxyDevicesTest, MacDevicesMirroredIntoTheSession)
{
    Connect();
    Settle();
    // The plug-in's list: the system's default, the headset, and the built-in pair as one device.
    const Events mac = {"local add \n 3,7 Default", "local add headset-a\nheadset-a 2,23 Headset A",
                        "local add built-in-microphone\nbuilt-in-output 3,3 Built-in Microphone + Output"};
    EXPECT_EQ(events.r.Take(), mac);

    // A headset plugged in at the Mac: the session lists it with the others.
    AudioObjectID headsetB =
        CoreAudioSimAddDevice({"Headset B", "headset-b", "Headset B:1a2b:3c4e", kAudioDeviceTransportTypeUSB, 1, 2, 48000});
    Settle();
    Events withB = mac;
    withB.push_back("local add headset-b\nheadset-b 2,23 Headset B");
    EXPECT_EQ(events.r.Take(), withB);

    // Unplugged, it leaves the session's list.
    CoreAudioSimRemoveDevice(headsetB);
    Settle();
    Events unplugged = events.r.Take();
    ASSERT_FALSE(unplugged.empty());
    EXPECT_EQ(unplugged.back(), "local remove headset-b\nheadset-b");
    EXPECT_EQ(std::count(unplugged.begin(), unplugged.end(), "local remove headset-b\nheadset-b"), 1);

    // The client goes: the three devices it still had announced leave the session.
    Disconnect();
    EXPECT_EQ(events.r.Take(), Events({"local remove \n", "local remove headset-a\nheadset-a",
                                       "local remove built-in-microphone\nbuilt-in-output"}));
}

}  // namespace
