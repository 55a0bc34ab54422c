// The audio channel end to end over its own send and receive paths: packet sizes and
// timestamps per codec and packet time, a tone kept through coding, loss concealment,
// silence compression, and the channel's life cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/audio_io_channel.h"
#include "platform/log/platform_log.h"
#include "test/audio/channel_loop.h"
#include "test/media/codecs/signal_util.h"

namespace {

std::vector<std::string> LogSince(u64 first)
{
    std::vector<std::string> lines;
    for (const PlatformLogMessage& m : PlatformLogRead(first)) lines.push_back(m.text);
    return lines;
}

double Db(double ratio) { return 20 * std::log10(ratio); }

}  // namespace

TEST(AudioIoChannel, PacketTimesKeepToEachCodecsBounds)
{
    struct Case {
        int coder, requested, used;
    } cases[] = {
        {1, 25, 20}, {2, 90, 80}, {1, 10, 20}, {22, 45, 40}, {25, 50, 40}, {26, 70, 60}, {26, 30, 20},
        {5, 330, 320}, {8, 15, 20}, {3, 65, 60}, {3, 10, 30}, {9, 50, 40}, {99, 35, 30},
    };
    for (const Case& c : cases) EXPECT_EQ(AudioPacketTime(c.coder, c.requested), c.used) << c.coder << " " << c.requested;
}

// A 1 kHz tone at -12 dB of full scale (half scale is 8000) through each codec, packet time
// and pair of device rates.
TEST(AudioIoChannel, ToneThroughEachCodec)
{
    struct Case {
        const char* name;
        ChannelConfig config;
        size_t bytes;     // per packet; 0 for Opus (variable)
        u32 step;         // RTP timestamp step per packet
        double minSnrDb;  // of the tone in what is played
    } cases[] = {
        {"G.711 A-law 20 ms", {1, 20, 8000, 8000}, 160, 160, 30},
        {"G.711 mu-law 20 ms at 16 kHz", {2, 20, 16000, 16000}, 160, 160, 30},
        {"G.711 A-law 30 ms, playback 16 kHz", {1, 30, 16000, 8000}, 240, 240, 30},
        {"G.711 mu-law 80 ms, capture 16 kHz", {2, 80, 8000, 16000}, 640, 640, 30},
        {"G.722 20 ms", {22, 20, 16000, 16000}, 160, 160, 25},
        {"G.722 40 ms at 8 kHz", {22, 40, 8000, 8000}, 320, 320, 25},
        {"G.729 20 ms at 16 kHz", {5, 20, 16000, 16000}, 20, 160, 10},
        {"G.729A 40 ms", {6, 40, 8000, 8000}, 40, 320, 10},
        {"Opus NB 20 ms at 16 kHz", {25, 20, 16000, 16000}, 0, 960, 15},
        {"Opus WB 20 ms", {26, 20, 16000, 16000}, 0, 960, 15},
        {"Opus WB 60 ms at 8 kHz", {26, 60, 8000, 8000}, 0, 2880, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double rate = c.config.captureRate, playRate = c.config.playbackRate;
        const double amplitude = 8000;
        PacketTap tap;
        Played p = RunLoop(c.config, signal_util::Tone(1000, rate, amplitude, size_t(rate * 2)), tap);
        ASSERT_GT(tap.sent.size(), 10u);
        for (size_t i = 0; i < tap.sent.size(); i++) {
            if (c.bytes) EXPECT_EQ(tap.sent[i].payload.size(), c.bytes) << i;
            else EXPECT_GT(tap.sent[i].payload.size(), 0u) << i;
            EXPECT_EQ(tap.sent[i].timestamp, u32(i) * c.step) << i;
        }
        EXPECT_EQ(tap.sent.size(), size_t(2000 / c.config.packetMs));
        // The last second, well behind the 120 ms playout delay.
        const size_t fromA = size_t(playRate * 0.9), fromB = size_t(rate * 0.9);
        const size_t countA = size_t(playRate * 0.8), countB = size_t(rate * 0.8);
        const double levelA = signal_util::ToneAmplitude(p.playback, 1000, playRate, fromA, countA);
        const double levelB = signal_util::ToneAmplitude(p.capture, 1000, rate, fromB, countB);
        EXPECT_NEAR(Db(levelA / amplitude), 0, 1.0);
        EXPECT_NEAR(Db(levelB / amplitude), 0, 1.0);
        EXPECT_GT(signal_util::ToneSnrDb(p.playback, 1000, playRate, fromA, countA), c.minSnrDb);
        EXPECT_GT(signal_util::ToneSnrDb(p.capture, 1000, rate, fromB, countB), c.minSnrDb);
        EXPECT_GE(p.framesReceived, int(tap.sent.size()) - 8);  // all but those in the playout delay
    }
}

// One G.711 packet lost inside a steady tone: its 20 ms are concealed from the tone's own
// history rather than left silent, and the next packet logs the loss.
TEST(AudioIoChannel, LostG711PacketIsConcealedAndLogged)
{
    PacketTap tap;
    tap.pass = [](size_t i) { return i != 50; };
    const ChannelConfig config = {1, 20, 8000, 8000};
    const std::vector<i16> tone = signal_util::Tone(500, 8000, 8000, 8000 * 2);
    const u64 firstLine = PlatformLogNextId();
    Played p = RunLoop(config, tone, tap);
    std::vector<std::string> lines = LogSince(firstLine);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "RTP lost or late 140 ms all 140 ms");  // the playout delay at the start
    EXPECT_EQ(lines[1], "RTP lost or late 20 ms all 160 ms");
    // Packet 50 was sent after frame 51 and plays 7 frames later: frame 58 is concealed.
    const size_t lost = 58 * 160;
    EXPECT_NEAR(Db(signal_util::ToneAmplitude(p.playback, 500, 8000, lost, 160) / 8000), 0, 2.0);
    EXPECT_GT(signal_util::ToneSnrDb(p.playback, 500, 8000, lost - 320, 640), 15);
}

// A payload libopus refuses is concealed exactly as if it had been lost.
TEST(AudioIoChannel, RefusedOpusPayloadIsConcealedAsLost)
{
    const ChannelConfig config = {26, 20, 16000, 16000};
    const std::vector<i16> tone = signal_util::Tone(500, 16000, 8000, 16000 * 2);
    PacketTap refused, lost;
    const std::vector<u8> broken = {0xFF, 0xFF, 0xFF};  // code 3 asking for more frames than there are
    refused.replace = [&](size_t i) { return i == 50 ? &broken : nullptr; };
    lost.pass = [](size_t i) { return i != 50; };
    const u64 firstLine = PlatformLogNextId();
    Played a = RunLoop(config, tone, refused);
    std::vector<std::string> lines = LogSince(firstLine);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Opus decode error corrupted stream"), 1);
    Played b = RunLoop(config, tone, lost);
    EXPECT_EQ(a.playback, b.playback);
    EXPECT_EQ(a.capture, b.capture);
    // Not silence: packet 50 was sent after frame 51 and plays 7 frames later.
    EXPECT_GT(signal_util::ToneAmplitude(a.playback, 500, 16000, 58 * 320, 320), 1000);
}

// With silence compression a quiet stretch ends packets early with a 2-byte SID frame and then
// sends nothing, while the timestamp keeps advancing 80 per 10 ms.
TEST(AudioIoChannel, G729SilenceCompression)
{
    std::vector<i16> input = signal_util::Tone(700, 8000, 6000, 8000);
    input.resize(8000 * 3, 0);  // two seconds of silence after one of tone
    PacketTap tap;
    Played p = RunLoop({7, 20, 8000, 8000, true}, input, tap);
    size_t sid = 0, speech = 0;
    for (const SentPacket& s : tap.sent) {
        EXPECT_EQ(s.timestamp % 80, 0u);
        const size_t bytes = s.payload.size();
        EXPECT_TRUE(bytes == 20 || bytes == 12 || bytes == 10 || bytes == 2) << bytes;
        if (bytes % 10 == 2) sid++;
        else speech++;
    }
    EXPECT_GE(speech, 45u);
    EXPECT_GE(sid, 1u);
    // Far fewer packets than the 150 of continuous transmission, the last ones far apart.
    EXPECT_LT(tap.sent.size(), 80u);
    const u32 lastGap = tap.sent.back().timestamp - tap.sent[tap.sent.size() - 2].timestamp;
    EXPECT_GT(lastGap, 160u);
    // Speech ends with a SID frame; what follows is silent comfort noise.
    EXPECT_LT(signal_util::ToneAmplitude(p.playback, 700, 8000, 8000 * 2, 4000), 200);
}

namespace {

class ServiceLog : public AudioIoChannelService {
public:
    void ChannelOpened(IAudioIoChannel* ch) override
    {
        events.push_back("opened");
        ch->Initialize(1, false, 20, 160, 960, 8000, 8000, 0);
    }
    void ChannelClosed(IAudioIoChannel*) override { events.push_back("closed"); }
    void ChannelDestroyed(IAudioIoChannel*) override { events.push_back("destroyed"); }
    std::vector<std::string> events;
};

}  // namespace

TEST(AudioIoChannel, LifeCycleTellsTheService)
{
    ServiceLog service;
    PacketTap tap;
    IAudioIoChannel* ch = IAudioIoChannel::Create(&service, &tap);
    ch->Open();
    ch->Open();
    std::vector<i16> frame(160, 1000);
    ch->SendFrame(frame.data());
    EXPECT_EQ(tap.sent.size(), 1u);  // initialised by the service when it opened
    ch->Close();
    ch->Close();
    ch->Open();
    delete ch;
    EXPECT_EQ(service.events,
              (std::vector<std::string>{"opened", "closed", "opened", "closed", "destroyed"}));
}

// Without a codec, or before it is opened, the channel plays nothing but silence, whatever
// arrives, and sends nothing. (A codec number without a codec of its own is sent on the A-law
// path, as the packet-time table's G.723 and G.726 rows are.)
TEST(AudioIoChannel, SilentWithoutACodec)
{
    struct Case {
        const char* name;
        int coder;
        bool open;
        bool sends;
    } cases[] = {{"not initialised", 0, true, false}, {"unknown codec", 99, true, true}, {"G.711 not opened", 1, false, false}};
    std::vector<i16> frame = signal_util::Tone(1000, 16000, 8000, 320);
    std::vector<u8> payload(160, 0x2A);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PacketTap tap;
        std::unique_ptr<IAudioIoChannel> ch(IAudioIoChannel::Create(nullptr, &tap));
        if (c.coder) ch->Initialize(c.coder, false, 20, 160, 960, 16000, 16000, 0);
        if (c.open) ch->Open();
        for (int i = 0; i < 20; i++) {
            ch->RtpRecv(payload.data(), payload.size(), u32(i) * 160, 0, false);
            EXPECT_FALSE(ch->ReceiveFrame());
            const i16* a = ch->GetReceiveSamples();
            const i16* b = ch->GetReceiveSamplesCodecRate();
            for (int k = 0; k < 320; k++) ASSERT_EQ(a[k] | b[k], 0) << k;
            ch->SendFrame(frame.data());
        }
        EXPECT_EQ(tap.sent.size(), c.sends ? 20u : 0u);
    }
}
