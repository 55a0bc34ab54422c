// CPU of the audio service's frame work for a conference of 1, 16 and 100 G.722 parties at
// 16 kHz on one program (jitter buffers, decoding, the N-1 and loudspeaker mixes, encoding),
// against a plain loop that decodes, mixes and encodes the same packets with the same coders;
// and the mix alone, made once per frame against added up one by one per party. The time per
// iteration is one 20 ms frame; "per10ms" is the CPU per 10 ms of audio, "cores" the share of
// one core the conference takes in real time. The plain loop is no peer but the same coders and
// mix called directly: the gap is the service's overhead (jitter buffers, its queues), not a lead.
#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <vector>

#include "audio/audioio/conference_mix.h"
#include "bench/audio/audioio/audio_io_bench.h"
#include "test/audio/audioio/quadratic_mix.h"

namespace {

const ConferenceInput& Input(int parties)
{
    static std::map<int, ConferenceInput> inputs;
    auto at = inputs.find(parties);
    if (at == inputs.end()) at = inputs.emplace(parties, ConferenceInput(parties)).first;
    return at->second;
}

void Counters(benchmark::State& state)
{
    // Two 10 ms periods per iteration: seconds per period; 20 ms of audio per iteration.
    state.counters["per10ms"] =
        benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["cores"] =
        benchmark::Counter(0.02, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <class Conference> void Run(benchmark::State& state)
{
    Conference conference(Input((int)state.range(0)));
    for (int i = 0; i < kPacketFrames; i++) conference.Frame();  // past the jitter buffers' start
    for (auto _ : state) conference.Frame();
    Counters(state);
}

void BM_ServiceConference(benchmark::State& state)
{
    Run<ServiceConference>(state);
}
void BM_ReferenceConference(benchmark::State& state)
{
    Run<ReferenceConference>(state);
}

// The mixes of one frame (320 samples) from random parts: what each party hears and the
// loudspeaker.
struct MixFrame {
    explicit MixFrame(unsigned parties) : parts(parties, std::vector<i16>(320)), heard(parties, std::vector<i16>(320))
    {
        std::mt19937 random(1);
        for (auto& p : parts)
            for (i16& s : p) s = static_cast<i16>((int)(random() % 6000) - 3000);
        for (i16& s : local) s = static_cast<i16>((int)(random() % 6000) - 3000);
        for (auto& p : parts) in.push_back(p.data());
        for (auto& h : heard) out.push_back(h.data());
    }
    std::vector<std::vector<i16>> parts, heard;
    std::vector<const i16*> in;
    std::vector<i16*> out;
    i16 local[320], speaker[320];
};

void BM_MixOneByOne(benchmark::State& state)
{
    MixFrame f((unsigned)state.range(0));
    for (auto _ : state) {
        QuadraticMix(f.local, f.in.data(), (unsigned)f.in.size(), 320, f.out.data(), f.speaker);
        benchmark::DoNotOptimize(f.speaker);
    }
    Counters(state);
}

void BM_MixOnce(benchmark::State& state)
{
    MixFrame f((unsigned)state.range(0));
    ConferenceMix mix;
    for (auto _ : state) {
        mix.Start(f.local, 320);
        for (const i16* p : f.in) mix.Add(p);
        for (size_t i = 0; i < f.in.size(); i++) mix.Without(f.in[i], f.out[i]);
        mix.Start(nullptr, 320);
        for (const i16* p : f.in) mix.Add(p);
        mix.Result(f.speaker);
        benchmark::DoNotOptimize(f.speaker);
    }
    Counters(state);
}

BENCHMARK(BM_ServiceConference)->ArgName("calls")->Arg(1)->Arg(16)->Arg(100);
BENCHMARK(BM_ReferenceConference)->ArgName("calls")->Arg(1)->Arg(16)->Arg(100);
BENCHMARK(BM_MixOneByOne)->ArgName("calls")->Arg(1)->Arg(16)->Arg(100);
BENCHMARK(BM_MixOnce)->ArgName("calls")->Arg(1)->Arg(16)->Arg(100);

}  // namespace
