#pragma once
// The remote-services road over the application's own device services: the executors drive the
// real audio service on the call audio device and the real ringer with its tone player, both on
// the simulated CoreAudio devices, whose hardware runs its I/O cycles in real time. The table
// holds headset A (input and output), the built-in microphone and the built-in output as the
// system's defaults, each microphone playing a tone of its own; a test may plug in headset B.
// The Documents directory has one ringtone and one notification tone, made with sox.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/audioio/audio_io.h"
#include "audio/coreaudio/audio_phone.h"
#include "audio/ringer/ringer.h"
#include "audio/ringer/ringer_io.h"
#include "media_io/media_io_settings.h"
#include "platform/coreaudio/coreaudio_testing.h"
#include "platform/main_queue/main_queue.h"
#include "platform/tone_playback/tone_playback.h"
#include "sdk/common/log/instance_log.h"
#include "test/audio/audioio/tone_measure.h"
#include "test/audio/coreaudio/ios_dsp_fixture.h"
#include "test/remote_services/road/remote_road_host.h"

// The owner of the two device services: told when each has closed.
class DeviceServicesOwner : public UAudioIo, public URingerIo {
public:
    void CloseAudioIoComplete() override { audioClosed = true; }
    void CloseRingerIoComplete() override { ringerClosed = true; }

    bool audioClosed = false;
    bool ringerClosed = false;
};

class RoadDevicesLog : public IInstanceLog {
public:
    const char* GetAppName() override { return "road"; }
    const char* GetAppDomain() override { return ""; }
};

// The messages of the interfaces infs, each as its "inf" and "mt" followed by the values of
// "deviceId" and "ident" and the "state" it reports, when it has them; in order. The media's
// statistics events (4) are left out: they come as the losses the call saw change.
inline std::vector<std::string> Summaries(const std::vector<std::string>& messages,
                                          const std::vector<std::string>& infs)
{
    std::vector<std::string> out;
    for (const std::string& m : messages) {
        bool wanted = false;
        for (const std::string& inf : infs) wanted = wanted || m.find(R"("inf":")" + inf + "\"") != std::string::npos;
        if (!wanted || m.find(R"("event":4,)") != std::string::npos) continue;
        auto value = [&m](const std::string& key) {
            size_t at = m.find("\"" + key + "\":\"");
            if (at == std::string::npos) return std::string();
            at += key.size() + 4;
            return " " + m.substr(at, m.find('"', at) - at);
        };
        out.push_back(value("inf").substr(1) + value("mt") + value("deviceId") + value("ident") + value("state"));
    }
    return out;
}

class RemoteRoadDevicesTest : public RemoteRoadHost {
protected:
    static constexpr double kDeviceRate = 48000;
    static constexpr int kToneA = 500;   // headset A's microphone
    static constexpr int kToneB = 700;   // headset B's microphone
    static constexpr int kToneBuiltIn = 900;
    // The simulated devices play and record at the rate of the unit's client side: the device's
    // own on the HAL unit of one device, the codec side's 16 kHz on the voice-processing unit that
    // a pair of an input and an output device (the built-in ones) runs on.
    static constexpr double kVoiceRate = 16000;
    static constexpr int kRingtone = 660;
    static constexpr int kNotificationTone = 1200;

    void SetUp() override
    {
        RemoteRoadHost::SetUp();
        CoreAudioSimReset();
        PlatformMainQueueDrain();
        headsetA = AddHeadset("Headset A", "headset-a", kToneA);
        builtInMicrophone = CoreAudioSimAddDevice({"Built-in Microphone", "built-in-microphone", "",
                                                   kAudioDeviceTransportTypeBuiltIn, 1, 0, kDeviceRate});
        builtInOutput = CoreAudioSimAddDevice({"Built-in Output", "built-in-output", "",
                                               kAudioDeviceTransportTypeBuiltIn, 0, 2, kDeviceRate});
        FeedTone(builtInMicrophone, kToneBuiltIn, kVoiceRate);
        CoreAudioSimSetDefaultInput(builtInMicrophone);
        CoreAudioSimSetDefaultOutput(builtInOutput);
        MakeTone("Ringtones/Bell.wav", kRingtone);
        MakeTone("NotificationTones/Ping.wav", kNotificationTone);
        RingtoneListsBuild();

        phone = IAudioPhone::Create(mux, &log, 160, nullptr, MakeHeadsets());
        audioIo = IAudioIo::Create(mux, phone, 160, &settings);
        audioIo->Initialize(&owner, nullptr);
        ringer = IRinger::Create(mux, &log);
        ringerIo = IRingerIo::Create(mux, ringer, &log, &settings);
        ringerIo->Initialize(&owner, nullptr, nullptr);
        StartHost(audioIo, ringerIo);
        CoreAudioSimSetClockMode(SimClockMode::Paced);
    }
    void TearDown() override
    {
        ringtone_stop();
        CoreAudioSimSetClockMode(SimClockMode::Manual);
        StopHost();
        // Both services closed in the script; deleted after the instances that used them.
        delete audioIo;
        delete phone;
        delete ringerIo;
        delete ringer;
        RemoteHostTest::TearDown();
        PlatformMainQueueDrain();
        CoreAudioSimReset();
        RingtoneListsBuild();
    }

    // The headset provider the phone gets: a recording one, unless a test brings its own.
    virtual IHeadsetProvider* MakeHeadsets()
    {
        headsets = new FakeHeadsets;
        return headsets;
    }

    // A headset with input and output whose microphone plays a sine at hz.
    AudioObjectID AddHeadset(const std::string& name, const std::string& uid, int hz)
    {
        AudioObjectID d = CoreAudioSimAddDevice({name, uid, name + ":1a2b:3c4d", kAudioDeviceTransportTypeUSB, 1, 2,
                                                 kDeviceRate});
        FeedTone(d, hz);
        return d;
    }
    // The device's microphone plays a minute of a sine at hz and 0.3 of full scale.
    static void FeedTone(AudioObjectID device, int hz, double rate = kDeviceRate)
    {
        std::vector<float> tone((size_t)rate * 60);
        for (size_t i = 0; i < tone.size(); i++) tone[i] = 0.3f * (float)sin(2 * M_PI * hz * (double)i / rate);
        CoreAudioSimFeedMicrophone(device, tone);
    }
    // A quarter second of a sine at hz and half scale, made by sox, at path in Documents.
    void MakeTone(const std::string& path, int hz)
    {
        std::filesystem::path target = docs.dir + "/" + path;
        std::filesystem::create_directories(target.parent_path());
        std::string cmd = "sox -q -n -r 16000 -c 1 '" + target.string() + "' synth 0.25 sine " + std::to_string(hz) +
                          " vol 0.5";
        ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
    }

    // The close of both device services, once the Citrix instance is gone (its executors have
    // left them): a step of the script, then one that waits for both completions.
    SocketScript& CloseDeviceServices(SocketScript& script)
    {
        return script.When([this] { return service->citrixInstance == nullptr; },
                           [this] {
                               audioIo->Close(&owner);
                               ringerIo->Close(&owner);
                           })
            .When([this] { return owner.audioClosed && owner.ringerClosed; }, [] {});
    }

    // The amplitude of hz (of full scale) in what the device's speaker played since the last take,
    // from skipMs on: the median over its 20 ms blocks that are not all zero, 0 when none is. On a
    // loaded machine the paced clock runs its late cycles back to back to catch up, and the
    // cycles of such a burst find nothing decoded yet and play silence: those blocks say nothing
    // about the level of what did play.
    static double SpeakerAmplitude(AudioObjectID device, int hz, unsigned skipMs = 0, double rate = kDeviceRate)
    {
        std::vector<float> played = CoreAudioSimTakeSpeaker(device);
        size_t from = std::min(played.size(), (size_t)(rate * skipMs / 1000));
        std::vector<i16> s(played.size());
        for (size_t i = 0; i < played.size(); i++)
            s[i] = (i16)std::lrint(std::fmax(-1.f, std::fmin(1.f, played[i])) * 32767);
        const size_t block = (size_t)rate / 50;
        std::vector<double> levels;
        for (size_t b = from; b + block <= s.size(); b += block) {
            bool silent = std::all_of(s.begin() + (long)b, s.begin() + (long)(b + block), [](i16 v) { return v == 0; });
            if (!silent) levels.push_back(ToneAmplitude(s.data(), b, b + block, hz, rate) / 32768);
        }
        if (levels.empty()) return 0;
        std::nth_element(levels.begin(), levels.begin() + (long)levels.size() / 2, levels.end());
        return levels[levels.size() / 2];
    }

    // A step that waits ms of real time from when the step before it acted.
    std::function<bool()> After(unsigned ms)
    {
        return [this, ms] {
            auto now = std::chrono::steady_clock::now();
            if (!waiting) {
                waiting = true;
                since = now;
            }
            if (now - since < std::chrono::milliseconds(ms)) return false;
            waiting = false;
            return true;
        };
    }

    bool waiting = false;
    std::chrono::steady_clock::time_point since;
    RoadDevicesLog log;
    MediaIoSettings settings;
    DeviceServicesOwner owner;
    FakeHeadsets* headsets = nullptr;  // the recording headset provider, when the phone has it
    IAudioPhone* phone = nullptr;
    IAudioIo* audioIo = nullptr;
    IRinger* ringer = nullptr;
    IRingerIo* ringerIo = nullptr;
    AudioObjectID headsetA = 0, builtInMicrophone = 0, builtInOutput = 0;
};
