#include <gtest/gtest.h>

#include <cmath>

#include "test/audio/coreaudio/ios_dsp_fixture.h"

namespace {

class IosDspClock : public IosDspTest {
protected:
    void StartHeadset(double rate = 16000)
    {
        headsetDevice = CoreAudioSimAddDevice(UsbHeadset("USB Headset", "hs", rate));
        CoreAudioSimSetDefaultInput(headsetDevice);
        CoreAudioSimSetDefaultOutput(headsetDevice);
        Create();
        Start("hs\nhs");
    }
    u32 Lead() { return SampleRing<ios_dsp::playbackRingSize>::Distance(access->Playback().readIndex, access->Playback().writeIndex); }
    AudioObjectID headsetDevice = 0;
};

TEST_F(IosDspClock, ATickRunsTheWholeFramesCapturedAndRestoresThePlaybackLead)
{
    StartHeadset();
    // One long I/O cycle: 1000 samples captured, and the render callback reads 1000 samples
    // although nothing was written yet: it overtakes the writer.
    CoreAudioSimPumpFrames(1000);
    Pass(1);
    EXPECT_EQ(user.frames, 3);
    EXPECT_EQ(SampleRing<ios_dsp::captureRingSize>::Distance(access->Capture().readIndex, access->Capture().writeIndex), 40u);
    EXPECT_EQ(Logged("AUDIO adjust 3480"), 1);
    EXPECT_EQ(Lead(), 1920u);  // 120 ms at 16 kHz
    // The 40 samples left over make the next tick produce more than was played: the lead is cut
    // back to 120 ms.
    CoreAudioSimPumpFrames(600);
    Pass(20);
    EXPECT_EQ(user.frames, 5);
    EXPECT_EQ(Logged("AUDIO adjust 1320"), 1);
    EXPECT_EQ(Lead(), 1920u);
}

TEST_F(IosDspClock, SampleConversionsSaturate)
{
    StartHeadset();
    CoreAudioSimFeedMicrophone(headsetDevice, {0.5f, -0.5f, 1.5f, -2.0f, 0.25f, 0.0f, 32767.5f / 32768});
    std::vector<i16> in;
    const std::vector<i16> out = {16384, -16384, 100, -100, 16383, -16383, 0};
    user.onFrame = [&] {
        in.assign(dsp->GetInputFrame(), dsp->GetInputFrame() + 7);
        std::copy(out.begin(), out.end(), dsp->GetOutputFrame());
    };
    CoreAudioSimPumpFrames(320);
    Pass(1);
    ASSERT_EQ(user.frames, 1);
    // Captured at half scale.
    EXPECT_EQ(in, (std::vector<i16>{8192, -8191, 16383, -16384, 4096, 0, 16383}));
    std::vector<float> played(7);
    access->Playback().Read(access->Playback().writeIndex - 320, played.data(), 7);
    std::vector<float> expected = {32767, -32768, 200, -200, 32766, -32766, 0};
    for (float& e : expected) e /= 32768;
    EXPECT_EQ(played, expected);
}

TEST_F(IosDspClock, TheWatchdogSetsTheUnitsUpAgainWhenTheRenderCallbackNeverRuns)
{
    StartHeadset();
    CoreAudioSimSetClockMode(SimClockMode::Stalled);
    Pass(1);
    for (int tick = 2; tick <= 24; tick++) Pass(20);
    EXPECT_EQ(Logged("audio start watchdog triggered"), 0);
    EXPECT_EQ(access->Watchdog(), 24u * 160);
    Pass(20);
    EXPECT_EQ(Logged("AUDIO audio start watchdog triggered"), 1);
    access->JoinStart();
    EXPECT_EQ(CoreAudioSimCalls("AudioComponentInstanceDispose"), 2u);
    EXPECT_EQ(CoreAudioSimCalls("AudioComponentInstanceNew"), 4u);
    ASSERT_EQ(CoreAudioSimUnits().size(), 2u);
    EXPECT_TRUE(CoreAudioSimUnits()[0].started);
    // Once the render callback runs, the watchdog is disarmed.
    CoreAudioSimSetClockMode(SimClockMode::Manual);
    Advance(40);
    EXPECT_EQ(access->Watchdog(), ios_dsp::watchdogDisarmed);
}

TEST_F(IosDspClock, RouteNotifications)
{
    CoreAudioSimAddDevice(Microphone("Mic", "mic"));
    CoreAudioSimAddDevice(Speaker("Spk", "spk"));
    CoreAudioSimAddDevice(UsbHeadset());
    Create();
    struct Step {
        std::function<void()> act;
        std::vector<std::string> calls;
    } steps[] = {
        {[&] { dsp->CodecModeChange(true); }, {"onCallPresentationStart_:"}},
        {[&] { dsp->CodecModeChange(false); }, {"onCallPresentationEnd_:"}},
        {[&] { Start("mic\nspk"); }, {"onSpeakerphoneStart_:"}},
        {[&] { dsp->ShellKey("DSP/EARPIECE-PROXIMITY", "1"); }, {"onHandsetStart_:"}},
        {[&] { dsp->ShellKey("DSP/EARPIECE-PROXIMITY", "0"); }, {"onSpeakerphoneStart_:"}},
        {[&] { dsp->StopDevice(nullptr), Advance(1000); }, {"onSpeakerphoneEnd_:"}},
        {[&] { Start("usb-headset\nusb-headset"); }, {"onHeadsetStart_:"}},
        {[&] { dsp->CodecModeChange(true); }, {"onCallPresentationStart_:"}},
        {[&] { dsp->CodecModeChange(false); }, {}},  // a call device is still in use
        {[&] { dsp->StopDevice(nullptr), Advance(1000); }, {"onHeadsetEnd_:"}},
    };
    int i = 0;
    for (Step& s : steps) {
        s.act();
        PlatformMainQueueDrain();
        EXPECT_EQ(PlatformAppDelegateTakeCalls(), s.calls) << "step " << i;
        i++;
    }
}

// Goertzel power of one frequency, relative to the signal's power.
double ToneShare(const std::vector<float>& x, double freq, double rate)
{
    double w = 2 * M_PI * freq / rate, c = 2 * cos(w), s1 = 0, s2 = 0, total = 0;
    for (float v : x) {
        double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
        total += (double)v * v;
    }
    double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return total > 0 ? 2 * power / (x.size() * total) : 0;
}

TEST_F(IosDspClock, LoopbackThroughConvertersPlaysTheMicrophoneToneWithinTheLead)
{
    StartHeadset(48000);
    ASSERT_TRUE(access->HasConverters());
    std::vector<float> tone;
    for (int i = 0; i < 48000; i++) tone.push_back(0.25f * (float)sin(2 * M_PI * 1000 * i / 48000.0));
    CoreAudioSimFeedMicrophone(headsetDevice, tone);
    user.onFrame = [&] { std::copy(dsp->GetInputFrame(), dsp->GetInputFrame() + 320, dsp->GetOutputFrame()); };
    Advance(600);
    std::vector<float> played = CoreAudioSimTakeSpeaker(headsetDevice);
    ASSERT_EQ(played.size(), 600u * 48);
    size_t first = 0;
    while (first < played.size() && fabs(played[first]) < 0.05) first++;
    // Heard after the frame period and the 120 ms lead, not later.
    EXPECT_GE(first, 100u * 48);
    EXPECT_LE(first, 180u * 48);
    std::vector<float> steady(played.begin() + 300 * 48, played.end());
    EXPECT_GT(ToneShare(steady, 1000, 48000), 0.95);
    float peak = 0;
    for (float v : steady) peak = std::max(peak, fabsf(v));
    EXPECT_NEAR(peak, 0.25, 0.01);  // half scale in, doubled on the way out: the level comes back
}

}  // namespace
