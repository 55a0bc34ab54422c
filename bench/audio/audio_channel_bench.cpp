// Sixteen simultaneous audio channels, each sending and receiving one stream, per 20 ms frame:
// ours encode, packetise, pass the payload through the jitter buffer, decode and fill both
// receive buffers, with devices at the codec's rate (the same coding work) and at 16 kHz (with
// the resampling to and from the codec's rate); the references encode and decode the same
// 20 ms at the codec's own rate with ffmpeg's libavcodec (G.711, G.722; Opus through libavcodec's libopus
// coders) or bcg729 (G.729). Time per iteration is the CPU of one frame of all 16 channels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "audio/audio_io_channel.h"

extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace {

constexpr int kChannels = 16;
constexpr int kFrames = 50;  // one second of signal, cycled

// A vowel-like signal at `rate`, full scale (amplitude about 10000) or half.
std::vector<i16> Signal(int rate, double scale)
{
    std::vector<i16> v(size_t(rate / 50 * kFrames));
    u32 seed = 1;
    for (size_t i = 0; i < v.size(); i++) {
        const double t = double(i) / rate, f0 = 140 + 20 * std::sin(2 * M_PI * 3 * t);
        double x = 0;
        for (int h = 1; h <= 8; h++) x += std::sin(2 * M_PI * f0 * h * t) / h;
        seed = seed * 1664525 + 1013904223;
        v[i] = i16(scale * (4000 * x + int(seed >> 22) - 512));
    }
    return v;
}

// Each channel's payloads come back to its own receive path.
class Loop : public UMediaIoChannel {
public:
    void MediaIoRtpSend(const u8* data, size_t len, u32 timestamp, int flag, bool marker) override
    {
        channel->RtpRecv(data, len, timestamp, 0, false);
    }
    IAudioIoChannel* channel = nullptr;
};

void Ours(benchmark::State& state, int coder, unsigned deviceRate)
{
    const std::vector<i16> input = Signal(int(deviceRate), 0.5);
    std::vector<std::unique_ptr<IAudioIoChannel>> channels;
    std::vector<std::unique_ptr<Loop>> loops;
    for (int i = 0; i < kChannels; i++) {
        loops.push_back(std::make_unique<Loop>());
        channels.emplace_back(IAudioIoChannel::Create(nullptr, loops.back().get()));
        loops.back()->channel = channels.back().get();
        channels.back()->Initialize(coder, false, 20, 160, 960, deviceRate, deviceRate, 0);
        channels.back()->Open();
    }
    size_t f = 0;
    for (auto _ : state) {
        for (auto& ch : channels) {
            ch->ReceiveFrame();
            benchmark::DoNotOptimize(ch->GetReceiveSamples());
            ch->SendFrame(input.data() + f * deviceRate / 50);
        }
        f = (f + 1) % kFrames;
    }
}

// One libavcodec encoder and decoder of a stream.
struct AvStream {
    AVCodecContext* enc = nullptr;
    AVCodecContext* dec = nullptr;
    AVFrame* in = nullptr;
    AVFrame* out = nullptr;
    AVPacket* packet = nullptr;

    static AVCodecContext* Open(const AVCodec* codec, int rate, int frame)
    {
        if (!codec) return nullptr;
        AVCodecContext* c = avcodec_alloc_context3(codec);
        c->sample_rate = rate;
        c->sample_fmt = AV_SAMPLE_FMT_S16;
        av_channel_layout_default(&c->ch_layout, 1);
        c->bit_rate = 64000;
        c->frame_size = frame;
        if (av_codec_is_encoder(codec) && strcmp(codec->name, "libopus") == 0) {
            // The settings of the channel's encoder: complexity 5, VoIP, libopus's own bit rate
            // for one channel of 20 ms frames (60 x rate / frame + rate).
            c->bit_rate = 60 * 50 + rate;
            c->compression_level = 5;
            av_opt_set(c->priv_data, "application", "voip", 0);
        }
        if (avcodec_open2(c, codec, nullptr) < 0) avcodec_free_context(&c);
        return c;
    }
    bool Init(const char* encoder, const char* decoder, int rate, int frame)
    {
        enc = Open(avcodec_find_encoder_by_name(encoder), rate, frame);
        dec = Open(avcodec_find_decoder_by_name(decoder), rate, frame);
        if (!enc || !dec) return false;
        in = av_frame_alloc();
        in->nb_samples = frame;
        in->format = AV_SAMPLE_FMT_S16;
        in->sample_rate = rate;
        av_channel_layout_default(&in->ch_layout, 1);
        av_frame_get_buffer(in, 0);
        out = av_frame_alloc();
        packet = av_packet_alloc();
        return true;
    }
    ~AvStream()
    {
        av_packet_free(&packet);
        av_frame_free(&in);
        av_frame_free(&out);
        avcodec_free_context(&enc);
        avcodec_free_context(&dec);
    }
    void Frame(const i16* pcm, int n)
    {
        av_frame_make_writable(in);
        memcpy(in->data[0], pcm, size_t(n) * sizeof(i16));
        avcodec_send_frame(enc, in);
        while (avcodec_receive_packet(enc, packet) == 0) {
            avcodec_send_packet(dec, packet);
            av_packet_unref(packet);
            while (avcodec_receive_frame(dec, out) == 0) benchmark::DoNotOptimize(out->data[0]);
        }
    }
};

void Libavcodec(benchmark::State& state, const char* encoder, const char* decoder, int rate)
{
    const int frame = rate / 50;
    const std::vector<i16> input = Signal(rate, 1.0);
    std::vector<std::unique_ptr<AvStream>> streams;
    for (int i = 0; i < kChannels; i++) {
        streams.push_back(std::make_unique<AvStream>());
        if (!streams.back()->Init(encoder, decoder, rate, frame)) {
            state.SkipWithError("coder missing in libavcodec");
            return;
        }
    }
    size_t f = 0;
    for (auto _ : state) {
        for (auto& s : streams) s->Frame(input.data() + f * size_t(frame), frame);
        f = (f + 1) % kFrames;
    }
}

void Bcg729(benchmark::State& state)
{
    const std::vector<i16> input = Signal(8000, 1.0);
    std::vector<bcg729EncoderChannelContextStruct*> enc;
    std::vector<bcg729DecoderChannelContextStruct*> dec;
    for (int i = 0; i < kChannels; i++) {
        enc.push_back(initBcg729EncoderChannel(0));
        dec.push_back(initBcg729DecoderChannel());
    }
    size_t f = 0;
    for (auto _ : state) {
        for (int c = 0; c < kChannels; c++) {
            for (int k = 0; k < 2; k++) {
                u8 bits[10];
                u8 n = 0;
                i16 pcm[80];
                bcg729Encoder(enc[size_t(c)], input.data() + f * 160 + 80 * k, bits, &n);
                bcg729Decoder(dec[size_t(c)], bits, n, 0, 0, 0, pcm);
                benchmark::DoNotOptimize(pcm);
            }
        }
        f = (f + 1) % kFrames;
    }
    for (int i = 0; i < kChannels; i++) {
        closeBcg729EncoderChannel(enc[size_t(i)]);
        closeBcg729DecoderChannel(dec[size_t(i)]);
    }
}

}  // namespace

BENCHMARK_CAPTURE(Ours, G711A, 1, 8000);
BENCHMARK_CAPTURE(Ours, G711A_16kHz, 1, 16000);
BENCHMARK_CAPTURE(Libavcodec, G711A, "pcm_alaw", "pcm_alaw", 8000);
BENCHMARK_CAPTURE(Ours, G711u, 2, 8000);
BENCHMARK_CAPTURE(Ours, G711u_16kHz, 2, 16000);
BENCHMARK_CAPTURE(Libavcodec, G711u, "pcm_mulaw", "pcm_mulaw", 8000);
BENCHMARK_CAPTURE(Ours, G722, 22, 16000);
BENCHMARK_CAPTURE(Libavcodec, G722, "g722", "g722", 16000);
BENCHMARK_CAPTURE(Ours, G729, 5, 8000);
BENCHMARK_CAPTURE(Ours, G729_16kHz, 5, 16000);
BENCHMARK(Bcg729);
BENCHMARK_CAPTURE(Ours, OpusNB, 25, 8000);
BENCHMARK_CAPTURE(Ours, OpusNB_16kHz, 25, 16000);
BENCHMARK_CAPTURE(Libavcodec, OpusNB, "libopus", "libopus", 8000);
BENCHMARK_CAPTURE(Ours, OpusWB, 26, 16000);
BENCHMARK_CAPTURE(Libavcodec, OpusWB, "libopus", "libopus", 16000);
