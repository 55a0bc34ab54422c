// G.729 A per 10 ms frame: our coder against bcg729 on the same input.
#include <benchmark/benchmark.h>

extern "C" {
#include <bcg729/decoder.h>
#include <bcg729/encoder.h>
}

#include <cmath>
#include <memory>
#include <vector>

#include "media/codecs/g729.h"

namespace {

// Two seconds of a voiced-like signal: harmonics of a gliding pitch under a syllable envelope.
const std::vector<int16_t>& Input()
{
    static const std::vector<int16_t> pcm = [] {
        std::vector<int16_t> v(16000);
        double phase = 0;
        uint32_t seed = 1;
        for (size_t i = 0; i < v.size(); i++) {
            double f0 = 110 + 40 * std::sin(2 * M_PI * i / 8000.0);
            phase += 2 * M_PI * f0 / 8000.0;
            double s = 0;
            for (int h = 1; h <= 12; h++)
                s += std::sin(h * phase) / h;
            seed = seed * 1103515245 + 12345;
            double env = 0.5 + 0.5 * std::sin(2 * M_PI * i / 2400.0);
            v[i] = int16_t(6000 * env * s + double(int(seed >> 16) % 200 - 100));
        }
        return v;
    }();
    return pcm;
}

std::vector<std::vector<uint8_t>> Frames()
{
    const std::vector<int16_t>& pcm = Input();
    auto st = std::make_unique<G729EncoderState>();
    G729EncoderInit(st.get(), 0);
    std::vector<std::vector<uint8_t>> frames;
    for (size_t i = 0; i + 80 <= pcm.size(); i += 80) {
        int16_t serial[82];
        G729Encode(st.get(), &pcm[i], serial);
        uint8_t oct[10];
        int n = G729SerialToOctets(serial, oct);
        frames.emplace_back(oct, oct + n);
    }
    return frames;
}

void BM_G729EncodeOurs(benchmark::State& state)
{
    const std::vector<int16_t>& pcm = Input();
    auto st = std::make_unique<G729EncoderState>();
    G729EncoderInit(st.get(), 0);
    size_t i = 0;
    int16_t serial[82];
    for (auto _ : state) {
        G729Encode(st.get(), &pcm[i], serial);
        benchmark::DoNotOptimize(serial);
        i = (i + 80) % pcm.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_G729EncodeBcg729(benchmark::State& state)
{
    const std::vector<int16_t>& pcm = Input();
    bcg729EncoderChannelContextStruct* enc = initBcg729EncoderChannel(0);
    size_t i = 0;
    uint8_t oct[10];
    uint8_t n;
    for (auto _ : state) {
        bcg729Encoder(enc, &pcm[i], oct, &n);
        benchmark::DoNotOptimize(oct);
        i = (i + 80) % pcm.size();
    }
    closeBcg729EncoderChannel(enc);
    state.SetItemsProcessed(state.iterations());
}

void BM_G729DecodeOurs(benchmark::State& state)
{
    std::vector<std::vector<uint8_t>> frames = Frames();
    auto st = std::make_unique<G729DecoderState>();
    G729DecoderInit(st.get());
    size_t i = 0;
    int16_t pcm[80];
    for (auto _ : state) {
        int16_t serial[82];
        G729OctetsToSerial(frames[i].data(), int(frames[i].size()), serial);
        G729Decode(st.get(), serial, pcm);
        benchmark::DoNotOptimize(pcm);
        i = (i + 1) % frames.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_G729DecodeBcg729(benchmark::State& state)
{
    std::vector<std::vector<uint8_t>> frames = Frames();
    bcg729DecoderChannelContextStruct* dec = initBcg729DecoderChannel();
    size_t i = 0;
    int16_t pcm[80];
    for (auto _ : state) {
        bcg729Decoder(dec, frames[i].data(), uint8_t(frames[i].size()), 0, 0, 0, pcm);
        benchmark::DoNotOptimize(pcm);
        i = (i + 1) % frames.size();
    }
    closeBcg729DecoderChannel(dec);
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_G729EncodeOurs);
BENCHMARK(BM_G729EncodeBcg729);
BENCHMARK(BM_G729DecodeOurs);
BENCHMARK(BM_G729DecodeBcg729);
