// A simulated microphone's tone through the call audio device, its frames coded as G.722 and
// decoded by ffmpeg, which must hear the tone; the frames looped back reach the speaker.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "media/codecs/g722.h"
#include "test/audio/coreaudio/ios_dsp_fixture.h"
#include "test/interop/ffmpeg_tool.h"

namespace {

// Goertzel power of one frequency relative to the signal's power (1 for a pure tone).
template <class T> double ToneShare(const std::vector<T>& x, double freq, double rate)
{
    double w = 2 * M_PI * freq / rate, c = 2 * cos(w), s1 = 0, s2 = 0, total = 0;
    for (T v : x) {
        double s0 = (double)v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
        total += (double)v * v;
    }
    return total > 0 ? 2 * (s1 * s1 + s2 * s2 - c * s1 * s2) / (x.size() * total) : 0;
}

TEST_F(IosDspTest, MicrophoneToneSurvivesG722AndFfmpeg)
{
    AudioObjectID usb = CoreAudioSimAddDevice(UsbHeadset("USB Headset", "usb-headset", 48000));
    std::vector<float> tone;
    for (int i = 0; i < 48000 * 2; i++) tone.push_back(0.3f * (float)sin(2 * M_PI * 1000 * i / 48000.0));
    CoreAudioSimFeedMicrophone(usb, tone);
    Create();
    G722State encoder;
    G722EncoderReset(&encoder);
    std::vector<u8> codes;
    user.onFrame = [&] {
        // The device hands over and takes half scale; the coder works at full scale.
        i16 full[320];
        for (int i = 0; i < 320; i++) full[i] = (i16)(2 * dsp->GetInputFrame()[i]);
        u8 frame[160];
        G722Encode(full, frame, 320, &encoder);
        codes.insert(codes.end(), frame, frame + 160);
        std::copy(dsp->GetInputFrame(), dsp->GetInputFrame() + 320, dsp->GetOutputFrame());
    };
    Start("usb-headset\nusb-headset");
    Advance(1500);
    ASSERT_GE(codes.size(), 160u * 70);

    Ffmpeg ff;
    std::ofstream(ff.Path("mic.g722"), std::ios::binary).write((const char*)codes.data(), (std::streamsize)codes.size());
    ASSERT_TRUE(ff.Run({"-f", "g722", "-i", ff.Path("mic.g722"), "-f", "s16le", "-acodec", "pcm_s16le", "-ar", "16000",
                        ff.Path("mic.raw")}));
    std::ifstream in(ff.Path("mic.raw"), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<i16> decoded(bytes.size() / 2);
    memcpy(decoded.data(), bytes.data(), decoded.size() * 2);
    ASSERT_GE(decoded.size(), 16000u);
    std::vector<i16> steady(decoded.begin() + 1600, decoded.end());
    EXPECT_GT(ToneShare(steady, 1000, 16000), 0.95);
    EXPECT_LT(ToneShare(steady, 1500, 16000), 0.01);
    i16 peak = 0;
    for (i16 v : steady) peak = std::max<i16>(peak, (i16)std::abs(v));
    EXPECT_NEAR(peak, 0.3 * 32768, 0.03 * 32768);

    std::vector<float> played = CoreAudioSimTakeSpeaker(usb);
    size_t first = 0;
    while (first < played.size() && std::fabs(played[first]) < 0.05) first++;
    EXPECT_GE(first, 100u * 48);  // the 120-ms lead and one frame, at 48 kHz
    EXPECT_LE(first, 180u * 48);
    EXPECT_GT(ToneShare(std::vector<float>(played.begin() + 400 * 48, played.end()), 1000, 48000), 0.95);
}

}  // namespace
