// CPU of the audio service's frame work for a conference of eight G.722 parties at 16 kHz
// (jitter buffers, decoding, the N-1 and loudspeaker mixes, encoding), against a plain loop that
// decodes, mixes and encodes the same packets with the same coders. The time per iteration is
// one 20 ms frame; the "per10ms" counter gives the CPU per 10 ms of audio.
#include <benchmark/benchmark.h>

#include "bench/audio/audioio/audio_io_bench.h"

namespace {

const ConferenceInput& Input()
{
    static const ConferenceInput input;
    return input;
}

template <class Conference> void Run(benchmark::State& state)
{
    Conference conference(Input());
    for (int i = 0; i < kPacketFrames; i++) conference.Frame();  // past the jitter buffers' start
    for (auto _ : state) conference.Frame();
    // Two 10 ms periods per iteration: seconds per period.
    state.counters["per10ms"] =
        benchmark::Counter(2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ServiceConference(benchmark::State& state)
{
    Run<ServiceConference>(state);
}
void BM_ReferenceConference(benchmark::State& state)
{
    Run<ReferenceConference>(state);
}

BENCHMARK(BM_ServiceConference);
BENCHMARK(BM_ReferenceConference);

}  // namespace
