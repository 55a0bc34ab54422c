// G.711 concealment per 10 ms frame (80 samples at 8 kHz), ours against spandsp's plc: a
// received frame, a lost frame in a 60 ms loss, and a stream with single and 20 ms losses.
#include <benchmark/benchmark.h>

#include <vector>

#include "media/codecs/g711_plc.h"
#include "test/media/codecs/signal_util.h"

extern "C" {
#include <spandsp/telephony.h>
#include <spandsp/plc.h>
}

namespace {

constexpr size_t kFrame = 80;

const std::vector<i16>& Speech()
{
    static const std::vector<i16> s = signal_util::SpeechLike(8000 * 10);
    return s;
}

bool Lost(size_t frame, int pattern)
{
    size_t f = frame % 200;
    switch (pattern) {
    case 0: return false;                    // every frame received
    case 1: return f % 8 != 0;               // 60 ms losses (7 of 8 frames lost)
    default: return f % 17 == 5 || (f >= 60 && f < 62) || (f >= 120 && f < 122);
    }
}

void Ours(benchmark::State& state)
{
    const std::vector<i16>& x = Speech();
    G711PlcState st;
    G711PlcInit(&st);
    i16 y[kFrame];
    size_t frame = 0, frames = x.size() / kFrame;
    for (auto _ : state) {
        const i16* in = x.data() + (frame % frames) * kFrame;
        if (Lost(frame, int(state.range(0)))) {
            for (size_t i = 0; i < kFrame; i++)
                y[i] = G711PlcLostSample(&st, 0, 0, nullptr);
        } else {
            G711PlcGoodRun(&st, in, y, u32(kFrame));
        }
        benchmark::DoNotOptimize(y);
        frame++;
    }
}

void Spandsp(benchmark::State& state)
{
    const std::vector<i16>& x = Speech();
    plc_state_t* plc = plc_init(nullptr);
    i16 y[kFrame];
    size_t frame = 0, frames = x.size() / kFrame;
    for (auto _ : state) {
        if (Lost(frame, int(state.range(0)))) {
            plc_fillin(plc, y, int(kFrame));
        } else {
            std::copy(x.data() + (frame % frames) * kFrame, x.data() + (frame % frames + 1) * kFrame, y);
            plc_rx(plc, y, int(kFrame));
        }
        benchmark::DoNotOptimize(y);
        frame++;
    }
    plc_free(plc);
}

}  // namespace

// Argument: 0 = all received, 1 = 60 ms losses, 2 = single and 20 ms losses (about 8 %).
BENCHMARK(Ours)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(Spandsp)->Arg(0)->Arg(1)->Arg(2);
