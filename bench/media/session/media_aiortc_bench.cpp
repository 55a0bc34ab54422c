// Our media sessions against aiortc's baseline (python3-aiortc, through the peer script of the
// interop tests, two RTCPeerConnections in one Python process): StreamCpu/ours and
// StreamCpu/aiortc, the CPU that one 50-packet/s PCMU stream costs, sender and receiver
// together in one process (SRTP both ways, RTCP reports, ICE consent), as CPU seconds per second of stream above the same connected pair idle. aiortc also encodes and
// decodes the audio; our sessions carry payloads coded elsewhere. The set-up times of both are
// in media_connect_bench.cpp.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "bench/media/session/media_pair.h"

namespace {

void StreamCpu(benchmark::State& state)
{
    const double seconds = 3;
    for (auto _ : state) {
        double streaming = 0, idle = 0, packets = 0;
        if (state.range(0) == 0) {
            MediaPair pair(MediaType::Audio, 2);
            byte frame[160] = {};
            u32 timestamp = 0;
            pair.send = [&] {
                pair.Sender()->RtpSend(frame, sizeof frame, timestamp, 0, 0, false);
                timestamp += 160;
            };
            StreamFigures m;
            if (!MeasureStreamCpu(pair, seconds, &m)) {
                state.SkipWithError("our sessions did not connect or close");
                break;
            }
            streaming = m.streaming;
            idle = m.idle;
            packets = (double)m.total;
        }
        else {
            StreamFigures m;
            if (!AiortcStreamCpu({"--bench", "stream", "--seconds", std::to_string((int)seconds)}, &m)) {
                state.SkipWithError("aiortc did not stream");
                break;
            }
            streaming = m.streaming;
            idle = m.idle;
            packets = (double)m.total;
        }
        state.SetIterationTime(std::max(streaming - idle, 1e-9));
        state.counters["cpu_per_stream"] = streaming - idle;
        state.counters["cpu_idle_pair"] = idle;
        state.counters["packets_received"] = packets;
    }
}
// 0: ours; 1: aiortc. The time column is the CPU seconds per second of stream.
BENCHMARK(StreamCpu)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
