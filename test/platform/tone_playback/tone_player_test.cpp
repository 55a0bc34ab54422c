// The ringtone player: where a name is looked up (the user's Documents folder before the bundle's,
// ".mak" files never), file URLs, the alert sound for a name found nowhere, looping, one tone at a
// time, the system sound used without any output device, and the lists the ringer reads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "platform/coreaudio/coreaudio_testing.h"
#include "platform/documents/documents_dir.h"
#include "platform/tone_playback/tone_playback.h"
#include "platform/tone_playback/tone_playback_testing.h"

namespace {

namespace fs = std::filesystem;

// A 16-bit mono WAV file of 800 samples at 8 kHz.
void WriteWav(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    const uint32_t samples = 800, rate = 8000, data = samples * 2;
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&f](uint32_t v) { f.put((char)v).put((char)(v >> 8)).put((char)(v >> 16)).put((char)(v >> 24)); };
    auto u16 = [&f](uint16_t v) { f.put((char)v).put((char)(v >> 8)); };
    f << "RIFF";
    u32(36 + data);
    f << "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    f << "data";
    u32(data);
    for (uint32_t i = 0; i < samples; i++) u16((uint16_t)((i % 16) * 1000));
}

class TonePlayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dirTemplate[] = "/tmp/tones-XXXXXX";
        ASSERT_TRUE(mkdtemp(dirTemplate));
        root = dirTemplate;
        documents = root / "Documents";
        bundle = root / "Resources";
        SetDocumentsDirectory(documents.c_str());
        setenv("HUBLIO_BUNDLE_RESOURCES", bundle.c_str(), 1);
        CoreAudioSimReset();
        CoreAudioSimAddDefaultDevices();
    }
    void TearDown() override
    {
        ringtone_stop();
        unsetenv("HUBLIO_BUNDLE_RESOURCES");
        SetDocumentsDirectory(nullptr);
        fs::remove_all(root);
        CoreAudioSimReset();
        CoreAudioSimAddDefaultDevices();
        RingtoneListsBuild();
    }

    fs::path root, documents, bundle;
};

TEST_F(TonePlayer, ANameIsLookedUpInTheUsersFolderThenInTheBundle)
{
    WriteWav(documents / "Ringtones" / "bell.wav");
    WriteWav(bundle / "Ringtones" / "bell.wav");
    WriteWav(bundle / "Ringtones" / "a.mak");  // decodable, but never a tone
    WriteWav(bundle / "Ringtones" / "chime.wav");
    WriteWav(root / "elsewhere.wav");
    struct Case {
        const char* name;
        std::string path;  // empty: nothing plays
    } cases[] = {
        {"bell", (documents / "Ringtones" / "bell.wav").string()},
        {"chime", (bundle / "Ringtones" / "chime.wav").string()},
        {"a", ""},
        {nullptr, (documents / "Ringtones" / "bell.wav").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(none)");
        ringtone_play_ringtone(nullptr, c.name, 1);
        EXPECT_EQ(TonePlaybackNow().path, c.path);
    }
    std::string url = "file://" + (root / "elsewhere.wav").string();
    ringtone_play_ringtone("", url.c_str(), 1);
    EXPECT_EQ(TonePlaybackNow().path, (root / "elsewhere.wav").string()) << "a file URL needs no search";

    RingtoneListsBuild();
    EXPECT_STREQ(RingtoneListText(),
                 "<tune tag='bell.wav' title='bell'/><tune tag='bell.wav' title='bell'/><tune tag='chime.wav' title='chime'/>");
}

TEST_F(TonePlayer, ANameFoundNowherePlaysTheAlertSoundOnce)
{
    WriteWav(documents / "Ringtones" / "bell.wav");
    ringtone_play_ringtone(nullptr, "bell", 1);
    unsigned before = TonePlaybackAlertSounds();
    ringtone_play_notification_tone(nullptr, "missing", 1);
    EXPECT_EQ(TonePlaybackAlertSounds(), before + 1);
    EXPECT_FALSE(TonePlaybackNow().playing) << "the ringtone was stopped first";
}

TEST_F(TonePlayer, ARingtoneLoopsANotificationToneDoesNotAndOnlyOnePlays)
{
    WriteWav(documents / "Ringtones" / "bell.wav");
    WriteWav(documents / "NotificationTones" / "ping.wav");
    ringtone_stop();  // nothing plays: nothing happens
    EXPECT_FALSE(TonePlaybackNow().playing);
    ringtone_play_ringtone(nullptr, "bell", 1);
    EXPECT_TRUE(TonePlaybackNow().loop);
    ringtone_play_notification_tone(nullptr, "ping", 1);
    TonePlaying now = TonePlaybackNow();
    EXPECT_EQ(now.path, (documents / "NotificationTones" / "ping.wav").string());
    EXPECT_FALSE(now.loop);
    ASSERT_TRUE(TonePlaybackSettle()) << "the notification tone was not decoded";
    EXPECT_EQ(CoreAudioSimUnits().size(), 1u) << "the ringtone's unit is gone";
    ringtone_stop();
    EXPECT_FALSE(TonePlaybackNow().playing);
    EXPECT_TRUE(CoreAudioSimUnits().empty());
}

TEST_F(TonePlayer, WithoutAnyOutputDeviceTheToneIsASystemSound)
{
    CoreAudioSimReset();
    WriteWav(documents / "Ringtones" / "bell.wav");
    WriteWav(documents / "NotificationTones" / "ping.wav");
    struct Case {
        bool ringtone;
        bool playingAfterOnePlay;
    } cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        if (c.ringtone) ringtone_play_ringtone(nullptr, "bell", 1);
        else ringtone_play_notification_tone(nullptr, "ping", 1);
        EXPECT_TRUE(TonePlaybackNow().systemSound);
        TonePlaybackSystemSoundFinished();
        EXPECT_EQ(TonePlaybackNow().playing, c.playingAfterOnePlay) << "a ringtone plays again until stopped";
    }
    ringtone_play_ringtone(nullptr, "bell", 1);
    ringtone_stop();
    EXPECT_FALSE(TonePlaybackNow().playing);
}

// A named file that is no regular file (a FIFO would block its reader until a writer comes), or
// one far larger than any tone: the call returns at once and nothing plays; a stop while a file
// is still being decoded keeps it from playing.
TEST_F(TonePlayer, OnlyABoundedRegularFileIsDecodedAndNeverOnTheCallersThread)
{
    fs::path fifo = root / "tone.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::path huge = root / "huge.wav";
    WriteWav(huge);
    fs::resize_file(huge, 300u * 1024 * 1024);  // sparse
    for (const fs::path& p : {fifo, huge}) {
        SCOPED_TRACE(p.string());
        std::string url = "file://" + p.string();
        auto call = std::async(std::launch::async, [&url] { return ringtone_play_ringtone("", url.c_str(), 1); });
        bool returned = call.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
        if (!returned) {
            // Lets the blocked reader go, so the test ends.
            int w = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (w >= 0) close(w);
        }
        ASSERT_TRUE(returned) << "the player blocked its caller";
        EXPECT_TRUE(TonePlaybackSettle());
        EXPECT_FALSE(TonePlaybackNow().playing);
        EXPECT_TRUE(CoreAudioSimUnits().empty());
    }
    WriteWav(documents / "Ringtones" / "bell.wav");
    ringtone_play_ringtone(nullptr, "bell", 1);
    ringtone_stop();
    EXPECT_TRUE(TonePlaybackSettle());
    EXPECT_FALSE(TonePlaybackNow().playing);
    EXPECT_TRUE(CoreAudioSimUnits().empty()) << "a stopped tone started playing once decoded";
}

}  // namespace
