// The requests of a media session to its device service: device starts and stops, hook
// devices and keys, tones and DTMF, query contexts.
#include <gtest/gtest.h>

#include "test/services/media/media_service_fixture.h"

namespace {

using Texts = std::vector<std::string>;

class MediaSessionTest : public MediaServiceTest {
protected:
    void SetUp() override
    {
        MediaServiceTest::SetUp();
        parts.doubleAudio = true;
        Start();
        audio = Open("/audio");
        log.clear();
    }
    MediaClient* audio = nullptr;
};

TEST_F(MediaSessionTest, DevicesStartedTwiceStopOnce)
{
    for (const char* m : {R"({"mt":"StartDevice","device":"usb","mode":"Communication"})",
                          R"({"mt":"StartDevice","device":"usb","mode":"Communication"})",
                          R"({"mt":"StopDevice","device":"usb"})", R"({"mt":"StopDevice","device":"usb"})",
                          R"({"mt":"StartHookDevice","device":"hs"})", R"({"mt":"StartHookDevice","device":"hs"})",
                          R"({"mt":"StopHookDevice","device":"hs"})", R"({"mt":"StopHookDevice","device":"hs"})",
                          R"({"mt":"SendHookKey","device":"hs","key":"EHS_TALK","callId":3})",
                          R"({"mt":"SendHookKey","device":"hs","key":"NONSENSE"})",
                          R"({"mt":"Mute","microphone":true,"speaker":false})"})
        ASSERT_TRUE(audio->Send(m)) << m;
    EXPECT_EQ(log, (CallLog{"audio start usb 2", "audio start usb 2", "audio stop usb", "audio hook hs", "audio hook hs",
                            "audio unhook hs", "audio key hs 129 3", "audio key hs 0 0", "audio mute 10"}));
    EXPECT_EQ(audio->record.recvArmed, 1);  // every request completed
}

TEST_F(MediaSessionTest, AVideoSessionStartsCamerasAndIgnoresAudioRequests)
{
    MediaClient* video = Open("/video");
    log.clear();
    ASSERT_TRUE(video->Send(R"({"mt":"StartDevice","device":"cam"})"));
    ASSERT_TRUE(video->Send(R"({"mt":"StartDevice","device":"cam","width":0x500,"height":720,"mode":"Record"})"));
    ASSERT_TRUE(video->Send(R"({"mt":"Mute","microphone":true})"));
    ASSERT_TRUE(video->Send(R"({"mt":"StartDualTones","tones":[{"on":100,"f0":440}]})"));
    ASSERT_TRUE(video->Send(R"({"mt":"StopDevice","device":"cam"})"));
    EXPECT_EQ(log, (CallLog{"video start cam 352x288 0", "video start cam 1280x720 0", "video stop cam"}));
}

TEST_F(MediaSessionTest, DualToneLevelsAndFlags)
{
    ASSERT_TRUE(audio->Send(R"({"mt":"StartDualTones","modulate":true,"loop":true,"both":true,"peer":false,
        "tones":[{"on":100,"off":50,"f0":440,"p0":-300,"f1":480,"p1":200},{"on":0x10,"f0":1000,"p0":-10,"p1":-128},
                 "not a tone",{"f0":350,"p0":127}]})"));
    DoubleAudioIo* io = parts.audio;
    EXPECT_EQ(io->toneFlags, TONE_MODULATE | TONE_LOOP | TONE_BOTH);
    ASSERT_EQ(io->tones.size(), 3u);
    struct Expected {
        u16 on, off, f0;
        i16 p0;
        u16 f1;
        i16 p1;
    } expected[] = {{100, 50, 440, kToneLevelOff, 480, 0x7FFF}, {16, 0, 1000, -2560, 0, -32768}, {0, 0, 350, 32512, 0, 0}};
    for (size_t i = 0; i < 3; i++) {
        const DualTone& t = io->tones[i];
        EXPECT_EQ(t.onTimeMs, expected[i].on) << i;
        EXPECT_EQ(t.offTimeMs, expected[i].off) << i;
        EXPECT_EQ(t.frequency0, expected[i].f0) << i;
        EXPECT_EQ(t.level0, expected[i].p0) << i;
        EXPECT_EQ(t.frequency1, expected[i].f1) << i;
        EXPECT_EQ(t.level1, expected[i].p1) << i;
    }
    ASSERT_TRUE(audio->Send(R"({"mt":"StartDualTones"})"));
    EXPECT_EQ(io->tones.size(), 0u);
    EXPECT_EQ(log.back(), "audio tones 0");
    ASSERT_TRUE(audio->Send(R"({"mt":"StartTone","type":"busy","country":"GERMANY"})"));
    EXPECT_GT(io->tones.size(), 0u);
    ASSERT_TRUE(audio->Send(R"({"mt":"StopTone"})"));
    EXPECT_EQ(log.back(), "audio stop tones");
}

TEST_F(MediaSessionTest, DtmfGoesAsRtpEventsAndOrAsLocalTones)
{
    ASSERT_TRUE(audio->Send(R"({"mt":"AllocChannel","channel":"c1","type":"RemoteRtp"})"));
    ASSERT_TRUE(audio->Send(R"({"mt":"AllocChannel","channel":"c2","type":"RemoteVideoStream"})"));
    DoubleMedia* rtp = parts.media[0];
    DoubleMedia* other = parts.media[1];
    struct Case {
        const char* request;
        const char* events;  // RTP events of the RemoteRtp connection
        unsigned flags;
        size_t tones;  // 0: no local tones
    } cases[] = {
        {R"({"mt":"SendDTMF","digits":"1x#","feedback":false})", "", TONE_PEER, 2},
        {R"({"mt":"SendDTMF","digits":"1x#","feedback":false,"pt":101})", "1/101 x/101 #/101 ", 0, 0},
        {R"({"mt":"SendDTMF","digits":"9","feedback":true,"pt":96})", "9/96 ", TONE_PEER | TONE_BOTH, 1},
        {R"({"mt":"SendDTMF","digits":"x","feedback":true})", "", 0, 0},
    };
    for (const Case& k : cases) {
        parts.audio->tones.clear();
        parts.audio->toneFlags = 0;
        rtp->dtmf.clear();
        ASSERT_TRUE(audio->Send(k.request));
        EXPECT_EQ(rtp->dtmf, k.events) << k.request;
        EXPECT_EQ(parts.audio->tones.size(), k.tones) << k.request;
        EXPECT_EQ(parts.audio->toneFlags, k.flags) << k.request;
    }
    EXPECT_EQ(other->dtmf, "");
}

// A query context is kept while its src stays the same; a replaced one still brings its late
// answer to the session, and one of a session that has gone brings it nowhere.
TEST_F(MediaSessionTest, QueryContextsLiveUntilAnswered)
{
    MediaClient* second = Open("/audio");
    ASSERT_TRUE(audio->Send(R"({"mt":"QueryDevices","src":"q1","app":"phone"})"));
    ASSERT_TRUE(audio->Send(R"({"mt":"QueryDevices","src":"q1","app":"phone"})"));
    ASSERT_TRUE(audio->Send(R"({"mt":"QueryDevices","src":"q2","app":"phone"})"));
    ASSERT_TRUE(second->Send(R"({"mt":"QueryDevices","app":"phone"})"));
    std::vector<void*> contexts = parts.audio->contexts;
    ASSERT_EQ(contexts.size(), 4u);
    EXPECT_EQ(contexts[0], contexts[1]);
    EXPECT_NE(contexts[1], contexts[2]);
    UDeviceIo* user = service;
    IDeviceIo* io = parts.audio;
    for (int i = 0; i < 2; i++) {
        user->MediaIoDeviceAdded(io, contexts[i], "usb", 2, 7, "USB", true);
        user->MediaIoQueryDevicesResult(io, contexts[i]);
    }
    EXPECT_EQ(audio->Take(), (Texts{R"({"mt":"AddMediaDevice","src":"q1","device":"usb","type":"Headset","capabilities":7,"name":"USB","selected":true})",
                                    R"({"mt":"QueryDevicesResult","src":"q1"})",
                                    R"({"mt":"AddMediaDevice","src":"q1","device":"usb","type":"Headset","capabilities":7,"name":"USB","selected":true})",
                                    R"({"mt":"QueryDevicesResult","src":"q1"})"}));
    EXPECT_TRUE(second->Take().empty());
    Close(second);
    user->MediaIoQueryDevicesResult(io, contexts[3]);
    user->MediaIoQueryDevicesResult(io, contexts[2]);
    EXPECT_EQ(audio->Take(), Texts{R"({"mt":"QueryDevicesResult","src":"q2"})"});
}

}  // namespace
