// One 10 ms frame of 16 kHz -> 8 kHz and 8 kHz -> 16 kHz conversion: ours (type 0) against
// libspeexdsp's integer interface at the same ratio. Quality 4 matches our filters: it is the
// lowest whose response meets ours both ways, within 0.5 dB to 3.4 kHz and 70 dB down from
// 4.6 kHz (it loses 0.02 dB at 3.4 kHz; quality 3 loses 1.0 dB there going down, 0.3 dB going
// up). Quality 3 is the nearest in length: 48 taps per phase against our 40.
#include <benchmark/benchmark.h>
#include <speex/speex_resampler.h>

#include <cmath>
#include <vector>

#include "media/codecs/resampler.h"

namespace {

std::vector<i16> Signal(size_t n, double rate)
{
    std::vector<i16> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = i16(9000 * std::sin(2 * M_PI * 440 * double(i) / rate) + 4000 * std::sin(2 * M_PI * 1900 * double(i) / rate));
    return v;
}

void OursDown(benchmark::State& state)
{
    std::vector<i16> in = Signal(160, 16000), out(80);
    ResamplerDownState s;
    ResamplerDownInit(&s, 0);
    for (auto _ : state) {
        ResamplerDown(&s, in.data(), 80, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

void OursUp(benchmark::State& state)
{
    std::vector<i16> in = Signal(80, 8000), out(160);
    ResamplerUpState s;
    ResamplerUpInit(&s, 0);
    for (auto _ : state) {
        ResamplerUp(&s, in.data(), 80, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}

void Speex(benchmark::State& state, int from, int to)
{
    int err = 0;
    SpeexResamplerState* s = speex_resampler_init(1, spx_uint32_t(from), spx_uint32_t(to), int(state.range(0)), &err);
    std::vector<i16> in = Signal(size_t(from / 100), from), out(size_t(to / 100));
    for (auto _ : state) {
        spx_uint32_t inLen = spx_uint32_t(in.size()), outLen = spx_uint32_t(out.size());
        speex_resampler_process_int(s, 0, in.data(), &inLen, out.data(), &outLen);
        benchmark::DoNotOptimize(out.data());
    }
    speex_resampler_destroy(s);
}

void SpeexDown(benchmark::State& state) { Speex(state, 16000, 8000); }
void SpeexUp(benchmark::State& state) { Speex(state, 8000, 16000); }

}  // namespace

BENCHMARK(OursDown);
BENCHMARK(SpeexDown)->Arg(0)->Arg(3)->Arg(4)->Arg(5);  // quality: lowest, VoIP default, matching, default
BENCHMARK(OursUp);
BENCHMARK(SpeexUp)->Arg(0)->Arg(3)->Arg(4)->Arg(5);
