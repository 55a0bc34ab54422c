// A whole call on the remote-services road over the real audio service and the simulated
// CoreAudio devices, answered by aiortc (Debian's python3-aiortc): the in-session client lists the
// devices, starts headset A and the call; once connected, headset A's microphone tone reaches
// aiortc, which decodes it, and aiortc's tone is heard at headset A's speaker. The client's DTMF
// digits reach aiortc as telephone events; muting the microphone sends silence. Headset B is
// plugged in during the call, the client moves the call to it (its microphone now reaches aiortc
// and aiortc is heard there, and no more at headset A); headset B is unplugged while the call
// runs on it, and the client moves the call to the system's defaults, the built-in microphone and
// output. The devices' clock stalls for a while: nothing goes out meanwhile, and the call goes on
// when it runs again. The hang-up closes the call. Every "UMedia" and "UAudioIo" message the
// client received comes in order.
#include <chrono>
#include <cmath>

#include "media/media_names.h"
#include "test/interop/media/session/aiortc_peer.h"
#include "test/remote_services/road/road_devices_fixture.h"

namespace {

class RemoteRoadCallTest : public RemoteRoadDevicesTest {
protected:
    // aiortc's statistics of what it decoded since the last time, with the amplitudes of the
    // microphones' tones.
    AiortcEvent Heard()
    {
        aiortc.Request(R"({"op": "stats", "hz": [)" + std::to_string(kToneA) + ", " + std::to_string(kToneB) + ", " +
                       std::to_string(kToneBuiltIn) + "]}");
        AiortcEvent s;
        EXPECT_TRUE(aiortc.Wait("stats", &s));
        return s;
    }
    int DtmfEvents()
    {
        aiortc.Poll();
        int n = 0;
        for (AiortcEvent& e : aiortc.seen) n += e["ev"] == "dtmf";
        return n;
    }
    static double Amplitude(AiortcEvent& e, int hz)
    {
        return std::stod(e["recent.amplitude." + std::to_string(hz)]) / 32768;
    }
    // A step that holds once aiortc hears the tone at hz and none of the other microphones'. It
    // asks every 300 ms (each ask starts a new window), so a device change that takes long on a
    // loaded machine is waited for instead of falling into the window that is measured next.
    std::function<bool()> HeardOnly(int hz)
    {
        return [this, hz] {
            auto now = std::chrono::steady_clock::now();
            if (asking && now - lastAsk < std::chrono::milliseconds(300)) return false;
            asking = true;
            lastAsk = now;
            AiortcEvent e = Heard();
            for (int tone : {kToneA, kToneB, kToneBuiltIn})
                if (tone == hz ? std::fabs(Amplitude(e, tone) - 0.3) > 0.03 : Amplitude(e, tone) >= 0.003) return false;
            asking = false;
            return true;
        };
    }
    void StartDevice(const std::string& id)
    {
        call.Json(R"({"inf":"IAudioIo","mt":"StartDevice","deviceId":")" + id + R"(","deviceMode":0})");
    }

    AiortcPeer aiortc{"127.0.0.3"};
    bool asking = false;
    std::chrono::steady_clock::time_point lastAsk;
};

TEST_F(RemoteRoadCallTest, CallOverTheDevicesWithDtmfMuteAndAHeadsetChange)
{
    AudioObjectID headsetB = 0;
    AiortcEvent onA, muted, onB, onDefaults, stalled, resumed;
    double speakerA = 0, speakerB = 0, speakerAAfter = 0, speakerBuiltIn = 0;
    std::string why;
    SocketScript script(mux, 60);
    Admit(script, [this] { call.Json(R"({"inf":"IAudioIo","mt":"QueryDevices"})"); })
        .When([this] { return call.Find("MediaIoQueryDevicesResult") >= 0; },
              [this] {
                  ASSERT_GE(call.Find(R"("deviceId":"headset-a\nheadset-a")"), 0);
                  StartDevice(R"(headset-a\nheadset-a)");
                  call.StartCall(CODEC_G711U, "127.0.0.3,127.0.0.1");
              })
        .When([this] { return call.Find("MediaInitializeComplete") >= 0; },
              [&] { ASSERT_TRUE(call.Negotiate(&aiortc, CODEC_G711U, &why)) << why; })
        .When([this] { return call.Find("MediaConnectResult") >= 0; },
              [this] {
                  ASSERT_GE(call.Find(R"("state":"connected")"), 0) << call.messages.back();
                  CoreAudioSimTakeSpeaker(headsetA);
              })
        .When(After(2500),
              [&] {
                  onA = Heard();
                  speakerA = SpeakerAmplitude(headsetA, 1000, 1000);
                  call.Json(R"({"inf":"IMedia","mt":"RtpDtmf","id":0,"callId":1,"digit":53,"pt":101})");
                  call.Json(R"({"inf":"IMedia","mt":"RtpDtmf","id":0,"callId":1,"digit":35,"pt":101})");
              })
        .When([this] { return DtmfEvents() >= 2; },
              [this] { call.Json(R"({"inf":"IAudioIo","mt":"Mute","microphone":true,"speaker":false})"); })
        .When(After(300), [this] { Heard(); })
        .When(After(1000),
              [&] {
                  muted = Heard();
                  call.Json(R"({"inf":"IAudioIo","mt":"Mute","microphone":false,"speaker":false})");
                  headsetB = AddHeadset("Headset B", "headset-b", kToneB);
              })
        .When([this] { return call.Find(R"("deviceId":"headset-b\nheadset-b")") >= 0; },
              [this] { StartDevice(R"(headset-b\nheadset-b)"); })
        .When(HeardOnly(kToneB),
              [&] {
                  Heard();
                  CoreAudioSimTakeSpeaker(headsetA);
                  CoreAudioSimTakeSpeaker(headsetB);
              })
        .When(After(2000),
              [&] {
                  onB = Heard();
                  speakerB = SpeakerAmplitude(headsetB, 1000);
                  speakerAAfter = SpeakerAmplitude(headsetA, 1000);
                  CoreAudioSimRemoveDevice(headsetB);
              })
        .When([this] { return call.Find(R"("mt":"MediaIoDeviceRemoved")") >= 0; },
              [this] { StartDevice(R"(\n)"); })
        .When(HeardOnly(kToneBuiltIn),
              [&] {
                  Heard();
                  CoreAudioSimTakeSpeaker(builtInOutput);
              })
        .When(After(2000),
              [&] {
                  onDefaults = Heard();
                  speakerBuiltIn = SpeakerAmplitude(builtInOutput, 1000, 0, kVoiceRate);
                  CoreAudioSimSetClockMode(SimClockMode::Stalled);
              })
        // Frames already on their way when the clock stopped are not the stall's.
        .When(After(500), [&] { Heard(); })
        .When(After(1500),
              [&] {
                  stalled = Heard();
                  CoreAudioSimSetClockMode(SimClockMode::Paced);
              })
        .When(HeardOnly(kToneBuiltIn), [&] { Heard(); })
        .When(After(2000),
              [&] {
                  resumed = Heard();
                  call.HangUp();
                  call.Json(R"({"inf":"IAudioIo","mt":"StopDevice","deviceId":"\n"})");
              })
        .When([this] { return call.Find("MediaCloseComplete") >= 0; }, [this] { citrix->Stop(); });
    CloseDeviceServices(script);
    ASSERT_TRUE(script.Run()) << "steps done: " << script.StepsDone();
    EXPECT_FALSE(call.PasswordInReplies());
    // The description the client took from "MediaInitializeComplete": the certificate's
    // fingerprint and the host candidate; aiortc's side of DTLS-SRTP came up too.
    int local = call.Find("MediaInitializeComplete");
    EXPECT_NE(call.messages[(size_t)local].find(R"("fingerprint":")"), std::string::npos);
    EXPECT_NE(call.messages[(size_t)local].find(R"("addr":"127.0.0.2")"), std::string::npos);
    bool aiortcConnected = false;
    for (AiortcEvent& e : aiortc.seen)
        aiortcConnected = aiortcConnected || (e["ev"] == "state" && e["state"] == "connected");
    EXPECT_TRUE(aiortcConnected);
    aiortc.Request(R"({"op": "close"})");
    AiortcEvent closed;
    EXPECT_TRUE(aiortc.Wait("closed", &closed));

    printf("aiortc heard: on A %.3f at %d Hz, %.4f at %d Hz; on B %.4f and %.3f; muted energy %s in %s frames\n",
           Amplitude(onA, kToneA), kToneA, Amplitude(onA, kToneB), kToneB, Amplitude(onB, kToneA),
           Amplitude(onB, kToneB), muted["recent.energy"].c_str(), muted["recent.frames"].c_str());
    printf("after headset B went, on the defaults: %.3f at %d Hz, %.4f at %d Hz\n",
           Amplitude(onDefaults, kToneBuiltIn), kToneBuiltIn, Amplitude(onDefaults, kToneB), kToneB);
    printf("device stalled: %s frames, energy %s; resumed: %s frames, %.3f at %d Hz\n",
           stalled["recent.frames"].c_str(), stalled["recent.energy"].c_str(), resumed["recent.frames"].c_str(),
           Amplitude(resumed, kToneBuiltIn), kToneBuiltIn);
    printf("speakers at 1 kHz: A %.3f, B %.3f, A after the move %.4f, built-in %.3f\n", speakerA, speakerB,
           speakerAAfter, speakerBuiltIn);
    // Each microphone's tone (0.3 of full scale) through G.711 to aiortc, and only the one of the
    // headset the call is on; aiortc's tone (8000 of 32768) at that headset's speaker only.
    EXPECT_GT(atoi(onA["recent.frames"].c_str()), 50);
    EXPECT_NEAR(Amplitude(onA, kToneA), 0.3, 0.03) << "headset A's microphone did not reach aiortc";
    EXPECT_LT(Amplitude(onA, kToneB), 0.003);
    EXPECT_NEAR(Amplitude(onB, kToneB), 0.3, 0.03) << "headset B's microphone did not reach aiortc";
    EXPECT_LT(Amplitude(onB, kToneA), 0.003) << "headset A's microphone was still heard";
    EXPECT_NEAR(speakerA, 0.244, 0.03) << "aiortc was not heard at headset A";
    EXPECT_NEAR(speakerB, 0.244, 0.03) << "aiortc was not heard at headset B";
    EXPECT_LT(speakerAAfter, 0.003) << "aiortc was still heard at headset A";
    EXPECT_NEAR(Amplitude(onDefaults, kToneBuiltIn), 0.3, 0.03) << "the built-in microphone did not reach aiortc";
    EXPECT_LT(Amplitude(onDefaults, kToneB), 0.003);
    EXPECT_NEAR(speakerBuiltIn, 0.244, 0.03) << "aiortc was not heard at the built-in output";
    // A device whose clock stops gives no frames, so the call sends nothing; it goes on as the
    // clock runs again.
    EXPECT_LT(atoi(stalled["recent.frames"].c_str()), 10);
    EXPECT_GT(atoi(resumed["recent.frames"].c_str()), 50);
    EXPECT_NEAR(Amplitude(resumed, kToneBuiltIn), 0.3, 0.03) << "the call did not come back after the stall";
    std::vector<std::string> digits;
    for (AiortcEvent& e : aiortc.seen)
        if (e["ev"] == "dtmf") digits.push_back(e["digit"] + " " + e["pt"]);
    EXPECT_EQ(digits, (std::vector<std::string>{"5 101", "# 101"}));
    EXPECT_GT(atoi(muted["recent.frames"].c_str()), 25) << "the muted call sent nothing";
    EXPECT_EQ(std::stod(muted["recent.energy"]), 0) << "the muted microphone was heard";

    const std::vector<std::string> list = {
        R"(UAudioIo MediaIoDeviceAdded \n)",
        R"(UAudioIo MediaIoDeviceAdded headset-a\nheadset-a)",
        R"(UAudioIo MediaIoDeviceAdded headset-b\nheadset-b)",
        R"(UAudioIo MediaIoDeviceAdded built-in-microphone\nbuilt-in-output)",
        "UAudioIo MediaIoQueryDevicesResult",
    };
    std::vector<std::string> expected = {list[0], list[1], list[3], list[4],  // the client's query
                                         "UMedia MediaInitializeComplete", "UMedia MediaConnectResult connected",
                                         list[0], list[1], list[2], list[3], list[4],  // headset B plugged in
                                         list[0], list[1], list[3], list[4],           // and unplugged
                                         R"(UAudioIo MediaIoDeviceRemoved headset-b\nheadset-b)",
                                         "UMedia MediaCloseComplete"};
    EXPECT_EQ(Summaries(call.messages, {"UMedia", "UAudioIo"}), expected);
}

}  // namespace
