// The device proxies of an in-session instance over the plug-in's real device services on the
// simulated CoreAudio devices. Audio: the session's local audio service lists the Mac's devices
// as the plug-in reports them, follows a headset plugged in and unplugged there, and loses them
// all when the remote client goes. Ringer: the session lists the Mac's ringer devices and its
// ringtone file, and a ringtone it starts is heard at the chosen device until it stops it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "audio/coreaudio/audio_phone.h"
#include "audio/coreaudio/ios_dsp.h"
#include "audio/ringer/ringer.h"
#include "platform/coreaudio/coreaudio_testing.h"
#include "platform/main_queue/main_queue.h"
#include "platform/tone_playback/tone_playback.h"
#include "platform/tone_playback/tone_playback_testing.h"
#include "sdk/common/log/instance_log.h"
#include "test/audio/ringer/ringer_fixture.h"
#include "test/remote_services/proxies/remote_proxy_fixture.h"

namespace {

class PlugInOwner : public UAudioIo, public URingerIo {
public:
    void CloseAudioIoComplete() override { audioClosed = true; }
    void CloseRingerIoComplete() override { ringerClosed = true; }
    bool audioClosed = false, ringerClosed = false;
};

// The plug-in's executors drive its real audio service or its real ringer (the other stays a
// double) on the simulated devices: a USB headset, and the built-in microphone and output as the
// system's defaults; the Documents directory holds one ringtone.
class RemoteProxyDevicesTest : public RemoteProxyTest {
protected:
    static constexpr int kRingtone = 660;

    IRemoteServicesExecutors* PlugInExecutors() override
    {
        CoreAudioSimReset();
        PlatformMainQueueDrain();
        headset = CoreAudioSimAddDevice(
            {"Headset A", "headset-a", "Headset A:1a2b:3c4d", kAudioDeviceTransportTypeUSB, 1, 2, 48000});
        AudioObjectID microphone = CoreAudioSimAddDevice(
            {"Built-in Microphone", "built-in-microphone", "", kAudioDeviceTransportTypeBuiltIn, 1, 0, 48000});
        AudioObjectID output = CoreAudioSimAddDevice(
            {"Built-in Output", "built-in-output", "", kAudioDeviceTransportTypeBuiltIn, 0, 2, 48000});
        CoreAudioSimSetDefaultInput(microphone);
        CoreAudioSimSetDefaultOutput(output);
        IAudioIo* audioService = &audioIo;
        IRingerIo* ringerService = &ringerIo;
        if (realAudio) {
            phone = IAudioPhone::Create(mux, &log, 160, nullptr, nullptr);
            plugInAudio = IAudioIo::Create(mux, phone, 160, &plugInSettings);
            plugInAudio->Initialize(&owner, nullptr);
            audioService = plugInAudio;
            audioQueries.clear();
        }
        else {
            owner.audioClosed = true;
        }
        if (realRinger) {
            std::filesystem::create_directories(docs.dir + "/Ringtones");
            std::string cmd = "sox -q -n -r 16000 -c 1 '" + docs.dir + "/Ringtones/Bell.wav' synth 0.25 sine " +
                              std::to_string(kRingtone) + " vol 0.5";
            EXPECT_EQ(system(cmd.c_str()), 0) << cmd;
            RingtoneListsBuild();
            platformRinger = IRinger::Create(mux, &log);
            plugInRinger = IRingerIo::Create(mux, platformRinger, &log, &plugInSettings);
            plugInRinger->Initialize(&owner, nullptr, nullptr);
            ringerService = plugInRinger;
            ringerQueries.clear();
        }
        else {
            owner.ringerClosed = true;
        }
        RemoteMediaResources resources = {mux, &sockets, &sockets, &sockets, &mediaProvider, &socketContext};
        plugInExecutors = std::make_unique<RemoteServicesExecutors>(resources, audioService, ringerService);
        return plugInExecutors.get();
    }
    void TearDown() override
    {
        // The executors leave the plug-in's services when the session side goes; then they close.
        Recv(R"({"inf":"StaticVirtualChannel","mt":"hublioServerDisconnected"})");
        if (plugInAudio) plugInAudio->Close(&owner);
        if (plugInRinger) plugInRinger->Close(&owner);
        for (int i = 0; i < 100 && !(owner.audioClosed && owner.ringerClosed); i++) Settle();
        EXPECT_TRUE(owner.audioClosed && owner.ringerClosed);
        delete plugInAudio;
        delete phone;
        delete plugInRinger;
        delete platformRinger;
        ringtone_stop();
        RemoteProxyTest::TearDown();
        CoreAudioSimReset();
        PlatformMainQueueDrain();
        RingtoneListsBuild();
    }
    // Both sides and the platform's notifications until all is quiet: the audio device's pipe is
    // read as a loop pass would when it is readable.
    void Settle()
    {
        if (phone) static_cast<UIoContext*>(static_cast<ios_dsp*>(phone))->IoContextNotify(true, false);
        for (int i = 0; i < 10; i++) {
            Carry();
            if (!PlatformMainQueueDrain()) break;
        }
        Carry();
    }

    // What the device's speaker played over ms of I/O cycles (of the device's 48 kHz).
    static std::vector<float> Play(AudioObjectID device, unsigned ms)
    {
        CoreAudioSimTakeSpeaker(device);
        for (unsigned t = 0; t < ms; t += 10) CoreAudioSimPump(10);
        return CoreAudioSimTakeSpeaker(device);
    }

    bool realAudio = true;
    bool realRinger = false;
    RingerLog log;
    PlugInOwner owner;
    MediaIoSettings plugInSettings;
    AudioObjectID headset = 0;
    IAudioPhone* phone = nullptr;
    IAudioIo* plugInAudio = nullptr;
    IRinger* platformRinger = nullptr;
    IRingerIo* plugInRinger = nullptr;
    std::unique_ptr<RemoteServicesExecutors> plugInExecutors;
};

class RemoteProxyRingerDevicesTest : public RemoteProxyDevicesTest {
protected:
    RemoteProxyRingerDevicesTest()
    {
        realAudio = false;
        realRinger = true;
    }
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

TEST_F(RemoteProxyRingerDevicesTest, SessionRingsOnAMacDevice)
{
    Connect();
    Settle();
    // The Mac's outputs and its ringtone file, as the plug-in's ringer lists them.
    EXPECT_EQ(events.r.Take(), Events({"local add built-in-output 64,0 Built-in Output",
                                       "local add headset-a 64,0 Headset A", "local ringtone Bell.wav Bell"}));

    ringer->RingtoneStart("headset-a", 0, "Bell.wav");
    Carry();
    ASSERT_TRUE(TonePlaybackSettle()) << "the ringtone's file was not decoded";
    std::vector<float> heard = Play(headset, 1000);
    EXPECT_GT(Amplitude(heard, kRingtone, 48000), 0.4) << "the ringtone was not heard at the headset";
    ringer->RingtoneStop("headset-a");
    Carry();
    EXPECT_FALSE(TonePlaybackNow().playing);
    EXPECT_LT(Amplitude(Play(headset, 200), kRingtone, 48000), 0.001);

    // The client goes: its devices leave the session's ringer.
    Disconnect();
    EXPECT_EQ(events.r.Take(), Events({"local remove built-in-output", "local remove headset-a"}));
}

}  // namespace
