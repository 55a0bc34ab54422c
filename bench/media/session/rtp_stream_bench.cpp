// One audio packet (20 ms of PCMU) through the media plane: protected by the sender, unprotected,
// counted and delivered by the receiver, in both directions, with the reports the streams send
// on the way (one per 250 packets). The CPU of a 50-packet/s stream is 50 times one iteration.
#include <benchmark/benchmark.h>

#include "media/srtp/srtp.h"
#include "test/media/session/rtp_stream_pair.h"

namespace {

const byte kKeyA[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const byte kKeyB[16] = {16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
const byte kSalt[14] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad};

void AudioPacketBothWays(benchmark::State& state)
{
    RtpStreamPair p;
    auto make = [](const byte* key) { return ISrtpSession::Create(key, kSalt, nullptr); };
    p.a.SetSrtp(make(kKeyA), make(kKeyB), make(kKeyA), make(kKeyB));
    p.b.SetSrtp(make(kKeyB), make(kKeyA), make(kKeyB), make(kKeyA));
    p.Start();
    byte payload[160] = {};
    u32 ts = 0;
    for (auto _ : state) {
        p.a.RtpSend(payload, sizeof payload, ts, 0, false);
        p.b.RtpSend(payload, sizeof payload, ts, 0, false);
        ts += 160;
        p.clock += 20;
        p.hostA.Fire(&p.a);
        p.hostB.Fire(&p.b);
        // Keep the recordings from growing.
        p.hostA.sent.clear();
        p.hostB.sent.clear();
        p.hostA.received.clear();
        p.hostB.received.clear();
        p.hostA.stats.clear();
        p.hostB.stats.clear();
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(AudioPacketBothWays);

} // namespace

BENCHMARK_MAIN();
