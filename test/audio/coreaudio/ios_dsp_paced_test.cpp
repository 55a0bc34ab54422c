#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "test/audio/coreaudio/ios_dsp_fixture.h"
#include "test/sdk/common/socket/socket_test_util.h"

namespace {

// The device on a real loop while the simulated hardware runs its I/O cycles on its own
// real-time thread every 10 ms, and another thread keeps plugging devices in and out and
// reporting headset events. Runs HUBLIO_PACED_SECONDS seconds (2 by default; the
// ThreadSanitizer run takes 10): half on the HAL units with converters, half on voice processing.
TEST_F(IosDspTest, PacedHardwareWithDeviceChangesMeanwhile)
{
    const char* env = getenv("HUBLIO_PACED_SECONDS");
    unsigned seconds = env && atoi(env) > 0 ? (unsigned)atoi(env) : 2;
    mux->SetClock(nullptr);
    AudioObjectID usb = CoreAudioSimAddDevice(UsbHeadset("USB Headset", "usb-headset", 48000));
    CoreAudioSimSetDefaultInput(CoreAudioSimAddDevice(Microphone("Mic", "mic")));
    CoreAudioSimSetDefaultOutput(CoreAudioSimAddDevice(Speaker("Spk", "spk")));
    std::vector<float> tone;
    for (unsigned i = 0; i < 48000 * (seconds + 1); i++) tone.push_back(0.25f * (float)sin(2 * M_PI * 440 * i / 48000.0));
    CoreAudioSimFeedMicrophone(usb, tone);
    Create();
    user.onFrame = [&] { std::copy(dsp->GetInputFrame(), dsp->GetInputFrame() + 320, dsp->GetOutputFrame()); };
    CoreAudioSimSetClockMode(SimClockMode::Paced);

    std::atomic<bool> stop{false};
    UHeadsetProvider* provider = dsp;
    std::thread changer([&] {
        for (unsigned round = 0; !stop; round++) {
            AudioObjectID extra = CoreAudioSimAddDevice(Microphone("Extra", "extra" + std::to_string(round)));
            provider->EventsPending(nullptr, round % 2 != 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            CoreAudioSimRemoveDevice(extra);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    });

    auto began = std::chrono::steady_clock::now();
    auto after = [&](double s) {
        return [&, s] { return std::chrono::steady_clock::now() - began >= std::chrono::duration<double>(s); };
    };
    int framesOnHal = 0;
    SocketScript script(mux, seconds + 20);
    script.Then([&] { dsp->StartDevice("usb-headset\nusb-headset", 0, 16000, 16000); })
        .When(after(seconds / 2.0), [&] {
            framesOnHal = user.frames;
            dsp->StartDevice("mic\nspk", 0, 16000, 16000);
        })
        .When(after(seconds), [&] {
            stop = true;
            changer.join();
            dsp->StopDevice(nullptr);
            dsp->Close();
        })
        .When([&] { return user.closed == 1; }, [] {});
    ASSERT_TRUE(script.Run());
    CoreAudioSimSetClockMode(SimClockMode::Manual);
    EXPECT_GT(framesOnHal, 0);
    EXPECT_GT(user.frames, framesOnHal);
    EXPECT_GT(user.lists.size(), 0u);
    std::vector<float> played = CoreAudioSimTakeSpeaker(usb);
    float peak = 0;
    for (float v : played) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.2f);  // the tone came back at its level
    delete dsp;
    dsp = nullptr;
}

}  // namespace
