// The audio channel's payloads against independent coders, both ways: what we send decoded by
// ffmpeg's own G.711, G.722 and Opus decoders and by bcg729, and what their encoders make
// played by us. The channel works at half scale: a tone of amplitude A inside is 2A outside.
#include <gtest/gtest.h>

extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_io_channel.h"
#include "test/audio/av_peer.h"
#include "test/audio/channel_loop.h"
#include "test/media/codecs/signal_util.h"

namespace {

constexpr double kFreq = 1000;
constexpr double kAmplitude = 6000;  // half scale: 12000 on the wire

struct Peer {
    const char* name;
    int coder;
    const char* av;     // libavcodec coder, null for bcg729
    int avRate;         // rate of the reference coder's samples
    int packetMs;
    double minSnrDb;
    double levelDb = 1.0;  // tolerance of the tone's level
};

const Peer kPeers[] = {
    {"G.711 A-law", 1, "pcm_alaw", 8000, 20, 30},
    {"G.711 mu-law", 2, "pcm_mulaw", 8000, 20, 30},
    {"G.722", 22, "g722", 16000, 20, 25},
    {"G.729", 5, nullptr, 8000, 20, 10},
    // Narrow-band Opus at the encoder's default rate loses 1.3 dB of a pure tone in any
    // decoder's 48 kHz output (libopus's own too).
    {"Opus NB", 25, "opus", 48000, 20, 15, 1.5},
    {"Opus WB", 26, "opus", 48000, 20, 15},
};

double Db(double ratio) { return 20 * std::log10(ratio); }

// Decodes our payloads with the peer's decoder.
std::vector<i16> TheirDecode(const Peer& p, const std::vector<SentPacket>& packets)
{
    std::vector<i16> out;
    if (!p.av) {
        bcg729DecoderChannelContextStruct* dec = initBcg729DecoderChannel();
        for (const SentPacket& s : packets) {
            for (size_t at = 0; at < s.payload.size(); at += 10) {
                i16 pcm[80];
                const size_t n = std::min<size_t>(10, s.payload.size() - at);
                bcg729Decoder(dec, s.payload.data() + at, uint8_t(n), 0, n == 2, 0, pcm);
                out.insert(out.end(), pcm, pcm + 80);
            }
        }
        closeBcg729DecoderChannel(dec);
        return out;
    }
    AvCoder dec(p.av, false, p.avRate);
    EXPECT_TRUE(dec.ok());
    if (!dec.ok()) return out;
    for (const SentPacket& s : packets) dec.Decode(s.payload.data(), s.payload.size(), out);
    return out;
}

// The peer's encoder on a full-scale tone, cut into 20 ms payloads with their timestamps.
std::vector<SentPacket> TheirEncode(const Peer& p, double seconds)
{
    const int rate = p.avRate;
    const std::vector<i16> tone = signal_util::Tone(kFreq, rate, 2 * kAmplitude, size_t(rate * seconds));
    std::vector<SentPacket> packets;
    const int frame = rate / 50;
    if (!p.av) {
        bcg729EncoderChannelContextStruct* enc = initBcg729EncoderChannel(0);
        for (size_t i = 0; i + 160 <= tone.size(); i += 160) {
            SentPacket s{{}, u32(i)};
            for (int k = 0; k < 2; k++) {
                u8 octets[10];
                u8 n = 0;
                bcg729Encoder(enc, tone.data() + i + 80 * k, octets, &n);
                s.payload.insert(s.payload.end(), octets, octets + n);
            }
            packets.push_back(s);
        }
        closeBcg729EncoderChannel(enc);
        return packets;
    }
    AvCoder enc(p.av, true, rate, frame);
    EXPECT_TRUE(enc.ok());
    if (!enc.ok()) return packets;
    std::vector<AvCoder::Packet> out;
    // The coder's own frame where it has one (ffmpeg's Opus encoder), else 20 ms.
    const size_t n = enc.frameSize() > 0 ? size_t(enc.frameSize()) : size_t(frame);
    for (size_t i = 0; i + n <= tone.size(); i += n) enc.Encode(tone.data() + i, int(n), out);
    // One packet per 20 ms (ffmpeg's Opus encoder told so); RTP clocks of 8 kHz for G.711 and
    // G.722, 48 kHz for Opus.
    EXPECT_NEAR(double(out.size()), seconds * 50, 3);
    const u32 step = p.coder == 25 || p.coder == 26 ? 960 : 160;
    for (size_t i = 0; i < out.size(); i++) packets.push_back({out[i].bytes, u32(i) * step});
    return packets;
}

}  // namespace

TEST(AudioCodecPeers, OursDecodedByTheirs)
{
    for (const Peer& p : kPeers) {
        SCOPED_TRACE(p.name);
        PacketTap tap;
        RunLoop({p.coder, p.packetMs, 16000, 16000}, signal_util::Tone(kFreq, 16000, kAmplitude, 16000 * 2), tap);
        const std::vector<i16> decoded = TheirDecode(p, tap.sent);
        const size_t from = size_t(p.avRate) / 2, count = size_t(p.avRate);
        ASSERT_GE(decoded.size(), from + count);
        const double level = signal_util::ToneAmplitude(decoded, kFreq, p.avRate, from, count);
        EXPECT_NEAR(Db(level / (2 * kAmplitude)), 0, p.levelDb);
        EXPECT_GT(signal_util::ToneSnrDb(decoded, kFreq, p.avRate, from, count), p.minSnrDb);
    }
}

TEST(AudioCodecPeers, TheirsDecodedByOurs)
{
    for (const Peer& p : kPeers) {
        SCOPED_TRACE(p.name);
        const std::vector<SentPacket> packets = TheirEncode(p, 2);
        ASSERT_GT(packets.size(), 75u);
        auto ch = OpenChannel({p.coder, 20, 16000, 16000}, nullptr);
        std::vector<i16> played;
        // Packets arrive as their timestamps come due, one 20 ms frame pulled at a time.
        const u32 perFrame = p.coder == 25 || p.coder == 26 ? 960 : 160;
        size_t next = 0;
        for (u32 now = 0; now < 100 * perFrame; now += perFrame) {
            ch->ReceiveFrame();
            played.insert(played.end(), ch->GetReceiveSamples(), ch->GetReceiveSamples() + 320);
            while (next < packets.size() && packets[next].timestamp <= now) {
                ch->RtpRecv(packets[next].payload.data(), packets[next].payload.size(), packets[next].timestamp, 0, false);
                next++;
            }
        }
        const size_t from = 16000 / 2, count = 16000;
        ASSERT_GE(played.size(), from + count);
        const double level = signal_util::ToneAmplitude(played, kFreq, 16000, from, count);
        EXPECT_NEAR(Db(level / kAmplitude), 0, 1.0);
        EXPECT_GT(signal_util::ToneSnrDb(played, kFreq, 16000, from, count), p.minSnrDb);
    }
}
