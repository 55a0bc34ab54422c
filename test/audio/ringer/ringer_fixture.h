#pragma once
// The fixture of the ringer tests: a temporary Documents directory whose tone folders hold real
// files made with sox, a simulated device table run by hand, and a loop the test turns.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/coreaudio/coreaudio_testing.h"
#include "platform/documents/documents_dir.h"
#include "platform/tone_playback/tone_playback.h"
#include "platform/tone_playback/tone_playback_testing.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux.h"

class RingerLog : public IInstanceLog {
public:
    const char* GetAppName() override { return "ringer"; }
    const char* GetAppDomain() override { return ""; }
};

// Amplitude of the component at freq in samples (Goertzel).
inline double Amplitude(const std::vector<float>& x, double freq, double rate)
{
    double w = 2 * M_PI * freq / rate, cr = 0, ci = 0;
    for (size_t i = 0; i < x.size(); i++) {
        cr += x[i] * std::cos(w * double(i));
        ci += x[i] * std::sin(w * double(i));
    }
    return x.empty() ? 0 : 2 * std::sqrt(cr * cr + ci * ci) / double(x.size());
}

class RingerTest : public testing::Test {
protected:
    void SetUp() override
    {
        CoreAudioSimReset();
        char dirTemplate[] = "/tmp/ringer-XXXXXX";
        ASSERT_TRUE(mkdtemp(dirTemplate));
        documents = dirTemplate;
        SetDocumentsDirectory(documents.c_str());
        std::filesystem::create_directories(documents + "/Ringtones");
        std::filesystem::create_directories(documents + "/NotificationTones");
        mux = IoMux::Create(false, 0, false);
    }
    void TearDown() override
    {
        ringtone_stop();
        EXPECT_FALSE(mux->HasQueuedCalls());
        EXPECT_EQ(mux->RegisteredDescriptors(), 0);
        delete mux;
        SetDocumentsDirectory(nullptr);
        std::filesystem::remove_all(documents);
        CoreAudioSimReset();
        RingtoneListsBuild();
    }

    // A tone file of seconds of a sine at freq and amplitude 0.5, made in the format its
    // extension names: by sox, .m4a (AAC) by ffmpeg.
    void MakeTone(const std::string& folder, const std::string& file, int freq, int channels = 1, double seconds = 0.25)
    {
        // The tools pick the format by the extension; the final name may hold what a shell would take.
        std::string extension = std::filesystem::path(file).extension().string();
        std::string made = documents + "/made" + extension;
        std::string cmd = extension == ".m4a"
                              ? "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=" + std::to_string(freq) +
                                    ":sample_rate=16000:duration=" + std::to_string(seconds) +
                                    // the source's amplitude is 1/8; every channel a copy at full level
                                    " -af 'volume=4" + (channels == 2 ? ",pan=stereo|c0=c0|c1=c0" : "") +
                                    "' -c:a aac " + made
                              : "sox -q -n -r 16000 -c " + std::to_string(channels) + " " + made + " synth " +
                                    std::to_string(seconds) + " sine " + std::to_string(freq) + " vol 0.5";
        ASSERT_EQ(system(cmd.c_str()), 0) << cmd;
        std::filesystem::rename(made, documents + "/" + folder + "/" + file);
    }

    // Loop passes until nothing is queued.
    void Drain()
    {
        for (int i = 0; i < 100 && mux->HasQueuedCalls(); i++) mux->RunExecs();
    }

    static AudioObjectID AddOutput(const std::string& name, const std::string& uid,
                                   UInt32 transport = kAudioDeviceTransportTypeUSB, UInt32 outputs = 2)
    {
        SimAudioDevice d;
        d.name = name;
        d.uid = uid;
        d.transport = transport;
        d.outputChannels = outputs;
        return CoreAudioSimAddDevice(d);
    }

    // What the device's speaker played over ms of I/O cycles (at the simulated devices' rate).
    static constexpr double rate = 48000;
    static std::vector<float> Play(AudioObjectID device, unsigned ms)
    {
        // The tone's file is decoded on the player's own thread.
        TonePlaybackSettle();
        CoreAudioSimTakeSpeaker(device);
        for (unsigned t = 0; t < ms; t += 10) CoreAudioSimPump(10);
        return CoreAudioSimTakeSpeaker(device);
    }

    std::string documents;
    IoMux* mux = nullptr;
    RingerLog log;
};
