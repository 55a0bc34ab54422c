#include <string>
#include <vector>

#include "audio/coreaudio/audio_phone.h"
#include "audio/ringer/ios_ringer.h"
#include "platform/app_bridge/app_delegate_testing.h"
#include "platform/main_queue/main_queue.h"
#include "platform/tone_playback/tone_playback_testing.h"
#include "test/audio/ringer/ringer_fixture.h"

namespace {

class RecordingRinger : public URinger {
public:
    void RingerDeviceList(void* context) override { calls.push_back("devices " + Name(context)); }
    void RingtoneList(void* context) override { calls.push_back("ringtones " + Name(context)); }
    void NotificationToneList(void* context) override { calls.push_back("tones " + Name(context)); }
    void CloseRingerComplete() override { calls.push_back("closed"); }
    static std::string Name(void* context) { return context ? (const char*)context : "-"; }
    std::vector<std::string> calls;
};

class IosRingerTest : public RingerTest {
protected:
    void Create()
    {
        RingtoneListsBuild();
        ringer = static_cast<ios_ringer*>(IRinger::Create(mux, &log));
        ringer->SetUser(&user);
    }
    void Close()
    {
        ringer->Close();
        Drain();
        ASSERT_EQ(user.calls.back(), "closed");
        delete ringer;
        ringer = nullptr;
    }
    void TearDown() override
    {
        if (ringer) Close();
        RingerTest::TearDown();
    }
    std::vector<std::string> Devices()
    {
        std::vector<std::string> out;
        for (unsigned i = 0; i < ringer->GetDeviceCount(); i++)
            out.push_back(std::string(ringer->GetDeviceId(i)) + "=" + ringer->GetDeviceName(i));
        return out;
    }
    // The hot-plug pipe's byte, read as the loop would.
    void DeviceChangeRead()
    {
        static_cast<UIoContext*>(ringer)->IoContextNotify(true, false);
        Drain();
    }

    ios_ringer* ringer = nullptr;
    RecordingRinger user;
};

TEST_F(IosRingerTest, ListsFromTheToneFoldersInFileNameOrder)
{
    MakeTone("Ringtones", "Bells & Whistles.caf", 440, 2);
    MakeTone("Ringtones", "chime.wav", 880);
    MakeTone("Ringtones", "Ol' <Phone>.aiff", 660);
    MakeTone("Ringtones", "soft.flac", 550);
    MakeTone("NotificationTones", "ping.wav", 1000);
    std::filesystem::path notes = documents + "/Ringtones/notes.txt";
    FILE* f = fopen(notes.c_str(), "w");
    fputs("not a sound", f);
    fclose(f);
    Create();

    EXPECT_STREQ(RingtoneListText(),
                 "<tune tag='Bells &amp; Whistles.caf' title='Bells &amp; Whistles'/>"
                 "<tune tag='Ol&apos; &lt;Phone&gt;.aiff' title='Ol&apos; &lt;Phone&gt;'/>"
                 "<tune tag='chime.wav' title='chime'/><tune tag='soft.flac' title='soft'/>");
    ASSERT_EQ(ringer->GetRingtoneCount(), 4u);
    const char* expected[][2] = {{"Bells & Whistles.caf", "Bells & Whistles"},
                                 {"Ol' <Phone>.aiff", "Ol' <Phone>"},
                                 {"chime.wav", "chime"},
                                 {"soft.flac", "soft"}};
    for (unsigned i = 0; i < 4; i++) {
        EXPECT_STREQ(ringer->GetRingtoneIdent(i), expected[i][0]);
        EXPECT_STREQ(ringer->GetRingtoneTitle(i), expected[i][1]);
    }
    EXPECT_EQ(ringer->GetRingtoneIdent(4), nullptr);
    EXPECT_EQ(ringer->GetNotificationToneCount(), 1u);
    EXPECT_STREQ(ringer->GetNotificationToneTitle(0), "ping");
    EXPECT_EQ(ringer->GetNotificationToneTitle(1), nullptr);

    char a[] = "a", b[] = "b";
    ringer->QueryRingtones(a);
    ringer->QueryNotificationTones(b);
    EXPECT_TRUE(user.calls.empty());  // answered from a later pass
    Drain();
    EXPECT_EQ(user.calls, (std::vector<std::string>{"ringtones a", "tones b"}));
}

TEST_F(IosRingerTest, OutputDevicesWithTheDefaultSystemOutputFirst)
{
    AddOutput("One", "one");
    AudioObjectID two = AddOutput("Two", "two");
    AddOutput("Three", "three", kAudioDeviceTransportTypeBuiltIn);
    AddOutput("Group", "group", kAudioDeviceTransportTypeAggregate);
    AddOutput("Mic", "mic", kAudioDeviceTransportTypeBuiltIn, 0);
    AddOutput("", "nameless");
    CoreAudioSimSetDefaultOutput(two);
    Create();
    EXPECT_EQ(Devices(), (std::vector<std::string>{"two=Two", "one=One", "three=Three"}));
    EXPECT_EQ(ringer->GetDeviceType(0), 64u);
    EXPECT_EQ(ringer->GetDeviceCapabilities(0), 0u);
    EXPECT_EQ(ringer->GetDeviceId(3), nullptr);  // an index beyond the table
    EXPECT_EQ(ringer->GetDeviceName(3), nullptr);

    // A failed read of the device list keeps the table.
    CoreAudioSimFail("AudioObjectGetPropertyDataSize", kAudioHardwarePropertyDevices, -1);
    char q[] = "q";
    ringer->QueryDevices(q);
    Drain();
    EXPECT_EQ(user.calls, (std::vector<std::string>{"devices q"}));
    EXPECT_EQ(Devices().size(), 3u);
}

TEST_F(IosRingerTest, ARingtoneReachesTheChosenDeviceAndStops)
{
    MakeTone("Ringtones", "Bells & Whistles.caf", 440, 2);
    MakeTone("Ringtones", "chime.wav", 880);
    AudioObjectID speakers = AddOutput("Speakers", "speakers", kAudioDeviceTransportTypeBuiltIn);
    AudioObjectID usb = AddOutput("USB", "usb");
    CoreAudioSimSetDefaultOutput(speakers);
    Create();

    struct PlayCase {
        const char* deviceId;
        const char* ident;
        AudioObjectID device;
        double freq;
    };
    std::string chimeUrl = "FILE://" + documents + "/Ringtones/chime.wav";
    const PlayCase cases[] = {
        {"usb", "Bells & Whistles.caf", usb, 440},          // the tag names the title
        {"audio id\nusb", "chime.wav", usb, 880},            // the part after the line feed
        {nullptr, chimeUrl.c_str(), speakers, 880},          // a file URL as it is; the default output
        {"speakers", "unknown.caf", speakers, 440},          // no name: the first ringtone
        {"", nullptr, speakers, 440},
    };
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.ident ? c.ident : "(null)");
        ringer->RingtoneStart(c.deviceId, 0, c.ident);
        // A ringtone plays in a loop: a second of it from a quarter-second file.
        std::vector<float> heard = Play(c.device, 1000);
        ASSERT_EQ(heard.size(), 48000u);
        EXPECT_GT(Amplitude(heard, c.freq, rate), 0.4);
        EXPECT_LT(Amplitude(heard, c.freq == 440 ? 880 : 440, rate), 0.02);
        EXPECT_TRUE(Play(c.device == usb ? speakers : usb, 100).empty());
    }
    ringer->RingtoneStop();
    EXPECT_FALSE(TonePlaybackNow().playing);
    EXPECT_TRUE(Play(speakers, 100).empty());
}

// AAC in an MPEG-4 file, which libsndfile does not read, is listed and played too.
TEST_F(IosRingerTest, AnM4aRingtone)
{
    MakeTone("Ringtones", "ring.m4a", 660, 2, 1.0);
    MakeTone("Ringtones", "chime.wav", 880);
    AudioObjectID usb = AddOutput("USB", "usb");
    Create();
    ASSERT_EQ(ringer->GetRingtoneCount(), 2u);
    EXPECT_STREQ(ringer->GetRingtoneIdent(1), "ring.m4a");
    EXPECT_STREQ(ringer->GetRingtoneTitle(1), "ring");
    ringer->RingtoneStart("usb", 0, "ring.m4a");
    std::vector<float> heard = Play(usb, 1000);
    EXPECT_GT(Amplitude(heard, 660, rate), 0.4);
    EXPECT_LT(Amplitude(heard, 880, rate), 0.02);
    ringer->RingtoneStop();
}

TEST_F(IosRingerTest, ANotificationTonePlaysOnce)
{
    MakeTone("NotificationTones", "ping.wav", 1000, 1, 0.1);
    AudioObjectID usb = AddOutput("USB", "usb");
    Create();
    ringer->NotificationTonePlay("usb", 0, "ping.wav");
    std::vector<float> heard = Play(usb, 300);
    ASSERT_EQ(heard.size(), 14400u);
    EXPECT_GT(Amplitude(std::vector<float>(heard.begin(), heard.begin() + 4800), 1000, rate), 0.4);
    EXPECT_LT(Amplitude(std::vector<float>(heard.begin() + 4800, heard.end()), 1000, rate), 0.001);
    EXPECT_FALSE(TonePlaybackNow().loop);
}

TEST_F(IosRingerTest, DeviceRemovedWhileRingingThenASecondStart)
{
    MakeTone("Ringtones", "chime.wav", 880);
    AudioObjectID speakers = AddOutput("Speakers", "speakers", kAudioDeviceTransportTypeBuiltIn);
    AudioObjectID usb = AddOutput("USB", "usb");
    CoreAudioSimSetDefaultOutput(speakers);
    Create();
    ringer->RingtoneStart("usb", 0, "chime.wav");
    EXPECT_GT(Amplitude(Play(usb, 200), 880, rate), 0.4);

    CoreAudioSimRemoveDevice(usb);
    DeviceChangeRead();
    EXPECT_EQ(user.calls, (std::vector<std::string>{"devices -"}));  // unsolicited
    EXPECT_EQ(Devices(), (std::vector<std::string>{"speakers=Speakers"}));
    EXPECT_TRUE(Play(speakers, 100).empty());  // the sound does not move by itself

    ringer->RingtoneStop();
    ringer->RingtoneStart("speakers", 0, "chime.wav");
    EXPECT_GT(Amplitude(Play(speakers, 200), 880, rate), 0.4);
}

// Ringing is presented as an incoming call through the call audio device, when one exists.
TEST_F(IosRingerTest, RingingIsReportedToTheCallDevice)
{
    class PhoneUser : public UAudioPhone {
    public:
        void CloseAudioPhoneComplete() override { closed = true; }
        bool closed = false;
    } phoneUser;
    MakeTone("Ringtones", "chime.wav", 880);
    CoreAudioSimSetDefaultOutput(AddOutput("Speakers", "speakers", kAudioDeviceTransportTypeBuiltIn));
    Create();
    auto ring = [&] {
        std::vector<std::string> calls;
        for (bool on : {true, false}) {
            if (on) ringer->RingtoneStart("speakers", 0, "chime.wav");
            else ringer->RingtoneStop();
            PlatformMainQueueDrain();
            for (const std::string& c : PlatformAppDelegateTakeCalls()) calls.push_back(c);
        }
        return calls;
    };
    PlatformMainQueueDrain();
    PlatformAppDelegateTakeCalls();
    EXPECT_TRUE(ring().empty());

    IAudioPhone* phone = IAudioPhone::Create(mux, &log, 160, nullptr, nullptr);
    phone->SetUser(&phoneUser);
    PlatformMainQueueDrain();
    PlatformAppDelegateTakeCalls();
    EXPECT_EQ(ring(), (std::vector<std::string>{"onCallPresentationStart_:", "onCallPresentationEnd_:"}));
    phone->Close();
    for (int i = 0; i < 10 && !phoneUser.closed; i++) Drain();
    ASSERT_TRUE(phoneUser.closed);
    delete phone;
    PlatformMainQueueDrain();
    PlatformAppDelegateTakeCalls();
}

TEST_F(IosRingerTest, CloseAnswersAfterTheQueriesPostedBeforeIt)
{
    Create();
    char a[] = "a", b[] = "b";
    ringer->QueryDevices(a);
    ringer->QueryRingtones(b);
    ringer->Close();
    ringer->QueryDevices(a);  // after the close: not posted
    Drain();
    EXPECT_EQ(user.calls, (std::vector<std::string>{"devices a", "ringtones b", "closed"}));
    delete ringer;
    ringer = nullptr;
}

}  // namespace
