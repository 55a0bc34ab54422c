// The whole send and receive path of a call's audio on the simulated hardware: the microphone's
// tone through the call audio device, the audio service and its G.722 channel; ffmpeg decodes
// the channel's payloads and must hear the tone, and the payloads fed back to the channel as the
// received stream reach the speaker after the jitter buffer's and the device's delays.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "audio/audioio/audio_io.h"
#include "media_io/media_io_settings.h"
#include "test/audio/audioio/tone_measure.h"
#include "test/audio/coreaudio/ios_dsp_fixture.h"
#include "test/interop/ffmpeg_tool.h"

namespace {

struct Payload {
    std::vector<u8> data;
    u32 timestamp;
};

class ServiceEvents : public UAudioIo, public UDeviceIo, public UMediaIoChannel {
public:
    void CloseAudioIoComplete() override { closed++; }
    void MediaIoRtpSend(const u8* data, size_t len, u32 timestamp, int, bool) override
    {
        stream.insert(stream.end(), data, data + len);
        pending.push_back({std::vector<u8>(data, data + len), timestamp});
    }

    int closed = 0;
    std::vector<u8> stream;        // every payload sent, in order
    std::vector<Payload> pending;  // sent but not yet fed back
};

class AudioIoOverDevice : public IosDspTest {
protected:
    // ms of simulated time in 10-ms cycles; after each, what the channel sent comes back to it.
    void Run(unsigned ms)
    {
        for (unsigned t = 0; t < ms; t += 10) {
            Advance(10);
            for (const Payload& p : service.pending) channel->RtpRecv(p.data.data(), p.data.size(), p.timestamp, 1, false);
            service.pending.clear();
        }
    }
    void CloseAll()
    {
        channel->Close();
        delete channel;
        io->Close(&service);
        for (int i = 0; i < 10 && !service.closed; i++) Pass(0);
        EXPECT_EQ(service.closed, 1);
        delete io;
        delete dsp;
        dsp = nullptr;
    }

    MediaIoSettings settings;
    ServiceEvents service;
    IAudioIo* io = nullptr;
    IAudioIoChannel* channel = nullptr;
};

std::vector<i16> ToSamples(const std::vector<float>& x)
{
    std::vector<i16> s;
    for (float v : x) s.push_back((i16)std::lrint(std::fmax(-1.f, std::fmin(1.f, v)) * 32767));
    return s;
}

TEST_F(AudioIoOverDevice, MicrophoneToneThroughTheServiceChannelToFfmpegAndBackToTheSpeaker)
{
    AudioObjectID usb = CoreAudioSimAddDevice(UsbHeadset("USB Headset", "usb-headset", 48000));
    std::vector<float> tone;
    for (int i = 0; i < 48000 * 3; i++) tone.push_back(0.3f * (float)sin(2 * M_PI * 1000 * i / 48000.0));
    CoreAudioSimFeedMicrophone(usb, tone);
    Create();
    io = IAudioIo::Create(mux, dsp, 160, &settings);
    io->Initialize(&service, &service);
    io->StartDevice(nullptr, nullptr, "usb-headset\nusb-headset", 0);
    channel = io->CreateChannel(&service);
    ASSERT_NE(channel, nullptr);
    io->InitializeChannel(channel, 22, false, 20);
    channel->Open();
    Pass(0);  // the service starts the device from a later pass
    access->JoinStart();
    Run(2000);

    // 20-ms G.722 packets of 160 bytes.
    ASSERT_GE(service.stream.size(), 160u * 90);
    Ffmpeg ff;
    std::ofstream(ff.Path("sent.g722"), std::ios::binary)
        .write((const char*)service.stream.data(), (std::streamsize)service.stream.size());
    ASSERT_TRUE(ff.Run({"-f", "g722", "-i", ff.Path("sent.g722"), "-f", "s16le", "-acodec", "pcm_s16le", "-ar",
                        "16000", ff.Path("sent.raw")}));
    std::ifstream in(ff.Path("sent.raw"), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<i16> decoded(bytes.size() / 2);
    memcpy(decoded.data(), bytes.data(), decoded.size() * 2);
    ASSERT_GE(decoded.size(), 16000u);
    const size_t end = decoded.size();
    const double sent = ToneAmplitude(decoded.data(), 3200, end, 1000);
    printf("ffmpeg: 1 kHz at %.0f (%.1f dB full scale), 1.5 kHz %.1f dB below\n", sent, Db(sent / 32768),
           Db(sent / ToneAmplitude(decoded.data(), 3200, end, 1500)));
    // The wire carries the microphone's level.
    EXPECT_NEAR(Db(sent / (0.3 * 32768)), 0, 0.5);
    EXPECT_LT(ToneAmplitude(decoded.data(), 3200, end, 1500), sent / 1000);  // > 60 dB down

    std::vector<i16> played = ToSamples(CoreAudioSimTakeSpeaker(usb));
    size_t first = 0;
    while (first < played.size() && std::abs(played[first]) < 1600) first++;
    printf("speaker: tone from %.1f ms\n", first / 48.0);
    // The jitter buffer's target and the playback lead (120 ms each), then up to two frames
    // and the rate converters.
    EXPECT_GE(first, 240u * 48);
    EXPECT_LE(first, 300u * 48);
    ASSERT_LT(first + 48000, played.size());
    const double back = ToneAmplitude(played.data(), first + 4800, first + 48000, 1000, 48000);
    printf("speaker: 1 kHz at %.0f (%.1f dB full scale)\n", back, Db(back / 32768));
    // The receive path (decode, halving, the device's doubling) keeps the level of the wire.
    EXPECT_NEAR(Db(back / sent), 0, 0.5);
    EXPECT_LT(ToneAmplitude(played.data(), first + 4800, first + 48000, 1500, 48000), back / 1000);
    CloseAll();
}

}  // namespace
