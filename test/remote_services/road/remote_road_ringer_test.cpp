// The ringer on the remote-services road: the in-session client asks over the "citrix" socket for
// the ringer's devices, ringtones and notification tones, rings on headset A, where the ringtone
// file is heard at the simulated speaker (and nowhere else), stops it, plays a notification tone
// there, which is heard once, rings again and leaves: the Mac stops ringing for the gone client.
// Every "URingerIo" message comes in order.
#include "platform/tone_playback/tone_playback_testing.h"
#include "test/remote_services/road/road_devices_fixture.h"

namespace {

// The part of what a speaker played that is louder than a tenth of full scale: its length in
// seconds and its amplitude at hz.
struct Burst {
    double seconds = 0;
    double amplitude = 0;
};
Burst Loud(const std::vector<float>& played, int hz, double rate)
{
    size_t first = 0, last = played.size();
    while (first < played.size() && std::fabs(played[first]) < 0.1f) first++;
    while (last > first && std::fabs(played[last - 1]) < 0.1f) last--;
    if (last - first < 480) return {};
    std::vector<i16> s;
    for (size_t i = first; i < last; i++) s.push_back((i16)std::lrint(played[i] * 32767));
    return {(double)(last - first) / rate, ToneAmplitude(s.data(), 0, s.size(), hz, rate) / 32768};
}

TEST_F(RemoteRoadDevicesTest, RingerAnswersQueriesRingsOnTheChosenDeviceAndStopsForAGoneClient)
{
    double ringing = 0, elsewhere = 0, stopped = 0;
    Burst notification;
    SocketScript script(mux, 30);
    Admit(script, [this] {
        call.Json(R"({"inf":"IRingerIo","mt":"QueryDevices"})");
        call.Json(R"({"inf":"IRingerIo","mt":"QueryRingtones"})");
        call.Json(R"({"inf":"IRingerIo","mt":"QueryNotificationTones"})");
    })
        .When([this] { return call.Find("RingerIoQueryNotificationTonesResult") >= 0; },
              [this] {
                  CoreAudioSimTakeSpeaker(headsetA);
                  CoreAudioSimTakeSpeaker(builtInOutput);
                  call.Json(R"({"inf":"IRingerIo","mt":"RingtoneStart","deviceId":"headset-a","deviceMode":0,)"
                            R"("ident":"Bell.wav"})");
              })
        .When(After(1500),
              [&] {
                  ringing = SpeakerAmplitude(headsetA, kRingtone, 200);
                  elsewhere = SpeakerAmplitude(builtInOutput, kRingtone);
                  call.Json(R"({"inf":"IRingerIo","mt":"RingtoneStop","deviceId":"headset-a"})");
              })
        .When(After(300), [this] { CoreAudioSimTakeSpeaker(headsetA); })
        .When(After(700),
              [&] {
                  stopped = SpeakerAmplitude(headsetA, kRingtone);
                  call.Json(R"({"inf":"IRingerIo","mt":"NotificationTonePlay","deviceId":"headset-a",)"
                            R"("deviceMode":0,"ident":"Ping.wav"})");
              })
        .When(After(1000),
              [&] {
                  notification = Loud(CoreAudioSimTakeSpeaker(headsetA), kNotificationTone, kDeviceRate);
                  call.Json(R"({"inf":"IRingerIo","mt":"RingtoneStart","deviceId":"headset-a","deviceMode":0,)"
                            R"("ident":"Bell.wav"})");
              })
        .When([] { return TonePlaybackNow().playing; }, [this] { citrix->Stop(); });
    CloseDeviceServices(script);
    ASSERT_TRUE(script.Run()) << "steps done: " << script.StepsDone();
    printf("%d Hz: %.3f at headset A while ringing, %.4f at the built-in output, %.4f after the stop\n", kRingtone,
           ringing, elsewhere, stopped);
    printf("notification tone: %.3f s at %.3f\n", notification.seconds, notification.amplitude);

    // The ringtone file's tone at half scale, mixed to mono, on the device asked for only.
    EXPECT_NEAR(ringing, 0.5, 0.05) << "the ringtone was not heard at headset A";
    EXPECT_LT(elsewhere, 0.001);
    EXPECT_LT(stopped, 0.001) << "the ringtone went on after RingtoneStop";
    // The notification tone's file (a quarter second) once.
    EXPECT_NEAR(notification.seconds, 0.25, 0.03);
    EXPECT_NEAR(notification.amplitude, 0.5, 0.05);
    EXPECT_FALSE(TonePlaybackNow().playing) << "the Mac kept ringing for a gone client";

    call.Poll();
    std::vector<std::string> expected = {
        "URingerIo MediaIoDeviceAdded built-in-output",
        "URingerIo MediaIoDeviceAdded headset-a",
        "URingerIo MediaIoQueryDevicesResult",
        "URingerIo RingerIoRingtoneAdded Bell.wav",
        "URingerIo RingerIoQueryRingtonesResult",
        "URingerIo RingerIoNotificationToneAdded Ping.wav",
        "URingerIo RingerIoQueryNotificationTonesResult",
    };
    EXPECT_EQ(Summaries(call.messages, {"URingerIo"}), expected);
}

}  // namespace
