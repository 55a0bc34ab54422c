// G.722 per 20 ms frame (320 samples, 160 octets) against spandsp and ffmpeg's libavcodec.
// Our decoder is measured twice: through the codec channel's entry point, which also analyses
// every frame for the loss concealment, and as the plain sub-band decoders with the filter bank.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "media/codecs/g722.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <spandsp/telephony.h>
#include <spandsp/g722.h>
}

namespace {

constexpr int kSamples = 320;
constexpr int kOctets = kSamples / 2;
constexpr int kFrames = 50;  // one second of signal, cycled

// A vowel-like test signal: a few harmonics with a slow wobble and some noise.
const std::vector<i16>& Signal()
{
    static std::vector<i16> s = [] {
        std::vector<i16> v(kSamples * kFrames);
        u32 seed = 1;
        for (size_t i = 0; i < v.size(); i++) {
            double t = double(i) / 16000, f0 = 140 + 20 * std::sin(2 * M_PI * 3 * t);
            double x = 0;
            for (int h = 1; h <= 8; h++)
                x += std::sin(2 * M_PI * f0 * h * t) / h;
            seed = seed * 1664525 + 1013904223;
            v[i] = i16(5000 * x + int(seed >> 22) - 512);
        }
        return v;
    }();
    return s;
}

const std::vector<u8>& Codes()
{
    static std::vector<u8> c = [] {
        G722State s;
        G722EncoderReset(&s);
        std::vector<u8> v(Signal().size() / 2);
        G722Encode(Signal().data(), v.data(), i32(Signal().size()), &s);
        return v;
    }();
    return c;
}

void OursEncode(benchmark::State& state)
{
    G722State s;
    G722EncoderInit(&s);
    u8 out[kOctets];
    size_t f = 0;
    for (auto _ : state) {
        G722Encode(Signal().data() + f * kSamples, out, kSamples, &s);
        benchmark::DoNotOptimize(out);
        f = (f + 1) % kFrames;
    }
}

void OursDecodeEntryPoint(benchmark::State& state)
{
    auto d = std::make_unique<G722DecoderState>();
    G722DecoderInit(d.get(), false);
    i16 out[kSamples];
    size_t f = 0;
    for (auto _ : state) {
        const u8* in = Codes().data() + f * kOctets;
        for (int i = 0; i < kOctets; i++)
            G722DecodeByte(d.get(), 1, in[i], out + 2 * i);
        benchmark::DoNotOptimize(out);
        f = (f + 1) % kFrames;
    }
}

void OursDecodePlain(benchmark::State& state)
{
    G722State s;
    G722DecoderReset(&s);
    i16 out[kSamples];
    size_t f = 0;
    for (auto _ : state) {
        const u8* in = Codes().data() + f * kOctets;
        for (int i = 0; i < kOctets; i++) {
            i16 rl = G722LowBandDecode(in[i] & 0x3F, 1, false, &s, kG722Pole1Limit);
            i16 rh = G722HighBandDecode(in[i] >> 6, false, &s, nullptr, G722PlcNeutralScale, G722PlcNeutralPass, 0, 0, 0);
            G722QmfRx(rl, rh, &out[2 * i], &out[2 * i + 1], &s);
        }
        benchmark::DoNotOptimize(out);
        f = (f + 1) % kFrames;
    }
}

void SpandspEncode(benchmark::State& state)
{
    g722_encode_state_t* s = g722_encode_init(nullptr, 64000, 0);
    u8 out[kOctets];
    size_t f = 0;
    for (auto _ : state) {
        g722_encode(s, out, Signal().data() + f * kSamples, kSamples);
        benchmark::DoNotOptimize(out);
        f = (f + 1) % kFrames;
    }
    g722_encode_free(s);
}

void SpandspDecode(benchmark::State& state)
{
    g722_decode_state_t* s = g722_decode_init(nullptr, 64000, 0);
    i16 out[kSamples];
    size_t f = 0;
    for (auto _ : state) {
        g722_decode(s, out, Codes().data() + f * kOctets, kOctets);
        benchmark::DoNotOptimize(out);
        f = (f + 1) % kFrames;
    }
    g722_decode_free(s);
}

AVCodecContext* OpenAv(bool encoder)
{
    const AVCodec* codec = encoder ? avcodec_find_encoder(AV_CODEC_ID_ADPCM_G722) : avcodec_find_decoder(AV_CODEC_ID_ADPCM_G722);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->sample_rate = 16000;
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&c->ch_layout, 1);
    c->bit_rate = 64000;
    c->frame_size = kSamples;
    if (avcodec_open2(c, codec, nullptr) < 0)
        return nullptr;
    return c;
}

void FfmpegEncode(benchmark::State& state)
{
    AVCodecContext* c = OpenAv(true);
    if (!c) {
        state.SkipWithError("no G.722 encoder in libavcodec");
        return;
    }
    AVFrame* frame = av_frame_alloc();
    frame->nb_samples = kSamples;
    frame->format = AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&frame->ch_layout, 1);
    av_frame_get_buffer(frame, 0);
    AVPacket* pkt = av_packet_alloc();
    size_t f = 0;
    for (auto _ : state) {
        av_frame_make_writable(frame);
        memcpy(frame->data[0], Signal().data() + f * kSamples, kSamples * sizeof(i16));
        avcodec_send_frame(c, frame);
        while (avcodec_receive_packet(c, pkt) == 0)
            av_packet_unref(pkt);
        f = (f + 1) % kFrames;
    }
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&c);
}

void FfmpegDecode(benchmark::State& state)
{
    AVCodecContext* c = OpenAv(false);
    if (!c) {
        state.SkipWithError("no G.722 decoder in libavcodec");
        return;
    }
    AVFrame* frame = av_frame_alloc();
    AVPacket* pkt = av_packet_alloc();
    std::vector<u8> buf(kOctets + AV_INPUT_BUFFER_PADDING_SIZE);
    size_t f = 0;
    for (auto _ : state) {
        memcpy(buf.data(), Codes().data() + f * kOctets, kOctets);
        pkt->data = buf.data();
        pkt->size = kOctets;
        avcodec_send_packet(c, pkt);
        while (avcodec_receive_frame(c, frame) == 0)
            benchmark::DoNotOptimize(frame->data[0]);
        f = (f + 1) % kFrames;
    }
    pkt->data = nullptr;
    pkt->size = 0;
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&c);
}

}  // namespace

BENCHMARK(OursEncode);
BENCHMARK(SpandspEncode);
BENCHMARK(FfmpegEncode);
BENCHMARK(OursDecodeEntryPoint);
BENCHMARK(OursDecodePlain);
BENCHMARK(SpandspDecode);
BENCHMARK(FfmpegDecode);
