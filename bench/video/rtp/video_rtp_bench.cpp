// Video packets per CPU second through our video endpoint against aiortc's RTP path, same run:
// PacketsPerCpuSecond/ours and PacketsPerCpuSecond/aiortc. Each side sends 100 already coded
// VP8 frames of 12000 bytes a second (10 packets each) from one connection to another in one
// process: packetizing, SRTP both ways, RTCP and ICE consent, and on the receiving side the
// rebuilding of whole frames (our depacketizer; aiortc's jitter buffer and depayloader, its
// decoder replaced by one that only counts). The CPU is counted above the same pair idle.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/media/session/media_pair.h"
#include "media/media_names.h"
#include "video/rtp/video_endpoint.h"
#include "video/rtp/vp8_depacketizer.h"

namespace {

const int kFps = 100, kFrameBytes = 12000;

struct FrameCounter : UDepacketizer {
    void FrameComplete(const byte*, int, u32, bool) override { frames++; }
    size_t frames = 0;
};

void PacketsPerCpuSecond(benchmark::State& state)
{
    const double seconds = 3;
    for (auto _ : state) {
        double streaming = 0, idle = 0, packets = 0, frames = 0, wall = seconds;
        if (state.range(0) == 0) {
            MediaPair pair(MediaType::Video, CODEC_VP8, VideoEndpointFactory::Instance());
            FrameCounter counter;
            Vp8Depacketizer depacketizer(&counter, nullptr, nullptr);
            std::vector<byte> frame(kFrameBytes);
            for (size_t i = 0; i < frame.size(); i++) frame[i] = (byte)(i % 251);
            frame[0] = 0x01;  // an inter frame
            u32 timestamp = 0;
            // Two frames a 20 ms tick, each sent at once.
            pair.send = [&] {
                for (int i = 0; i < kFps / 50; i++) {
                    pair.Sender()->RtpSend(frame.data(), (int)frame.size(), timestamp, 0, 1, false);
                    timestamp += 90000 / kFps;
                }
            };
            pair.onRtp = [&depacketizer](const byte* data, int len, u32 ts, i16 seqDiff, bool marker) {
                depacketizer.Recv(data, len, ts, seqDiff, marker);
            };
            StreamFigures m;
            size_t framesBefore = 0;
            if (!MeasureStreamCpu(pair, seconds, &m, [&] { framesBefore = counter.frames; })) {
                state.SkipWithError("our sessions did not connect or close");
                break;
            }
            streaming = m.streaming;
            idle = m.idle;
            packets = (double)m.packets;
            frames = (double)(counter.frames - framesBefore);
            wall = m.seconds;
        }
        else {
            StreamFigures m;
            AiortcEvent e;
            if (!AiortcStreamCpu({"--bench", "video", "--seconds", std::to_string((int)seconds), "--fps",
                                  std::to_string(kFps), "--bytes", std::to_string(kFrameBytes)}, &m, &e)) {
                state.SkipWithError("aiortc did not stream");
                break;
            }
            streaming = m.streaming;
            idle = m.idle;
            packets = (double)m.packets;
            frames = atof(e["frames_received"].c_str());
            wall = m.seconds;
        }
        double cpu = std::max((streaming - idle) * wall, 1e-9);
        state.SetIterationTime(cpu / std::max(packets, 1.0));
        state.counters["packets_per_cpu_second"] = packets / cpu;
        state.counters["packets_per_second"] = packets / wall;
        state.counters["cpu_per_second"] = streaming - idle;
        state.counters["cpu_idle_pair"] = idle;
        state.counters["frames_received"] = frames;
    }
}
// 0: ours; 1: aiortc. The time column is the CPU per received packet, in microseconds.
BENCHMARK(PacketsPerCpuSecond)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace
