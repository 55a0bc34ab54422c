// SRTP protect and unprotect of audio-sized (172-byte) and video-sized (1212-byte) RTP packets
// (AES_CM_128_HMAC_SHA1_80), ours against two references in the same program: Debian's libsrtp2,
// which is built on NSS for its ciphers, and the same transform written directly on OpenSSL's EVP
// (evp_srtp.h), the library ours is built on: against it the figure is our own overhead.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/media/srtp/evp_srtp.h"
#include "media/srtp/srtp.h"
#include "test/interop/media/srtp/libsrtp_peer.h"

namespace {

const unsigned char kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const unsigned char kSalt[14] = {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33};

std::vector<unsigned char> packet(size_t total, uint16_t seq)
{
    std::vector<unsigned char> p(total, 0x5a);
    unsigned char h[12] = {0x80, 0x60, (unsigned char)(seq >> 8), (unsigned char)seq, 0, 0, 0, 1, 0xde, 0xad, 0xbe, 0xef};
    memcpy(p.data(), h, 12);
    return p;
}

void OursProtect(benchmark::State& state)
{
    std::unique_ptr<ISrtpSession> tx(ISrtpSession::Create(kKey, kSalt, nullptr));
    std::vector<unsigned char> p = packet((size_t)state.range(0), 1);
    uint16_t seq = 1;
    for (auto _ : state) {
        p[2] = (unsigned char)(seq >> 8);
        p[3] = (unsigned char)seq++;
        int len;
        unsigned char* out = tx->ProtectRtp(p.data(), 12, p.data() + 12, (int)p.size() - 12, &len);
        benchmark::DoNotOptimize(out);
        free(out);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}

// Protects packet p with a new sequence number each iteration. Same work as ours: a fresh output
// buffer with the packet copied in.
template <typename Transform>
void ProtectEach(benchmark::State& state, Transform& tx, std::vector<unsigned char> p)
{
    std::vector<unsigned char> work;
    work.reserve(p.size() + 64);
    uint16_t seq = 1;
    for (auto _ : state) {
        p[2] = (unsigned char)(seq >> 8);
        p[3] = (unsigned char)seq++;
        work.assign(p.begin(), p.end());
        tx.Protect(work);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}

void LibsrtpProtect(benchmark::State& state)
{
    LibSrtpPeer tx(kKey, kSalt, false, true);
    ProtectEach(state, tx, packet((size_t)state.range(0), 1));
}

void EvpProtect(benchmark::State& state)
{
    EvpSrtp tx(kKey, kSalt);
    std::vector<unsigned char> p = packet((size_t)state.range(0), 1);
    // The same bytes as libsrtp2's, or it is not the same work.
    std::vector<unsigned char> a = p, b = p;
    LibSrtpPeer check(kKey, kSalt, false, true);
    check.Protect(a);
    if (!tx.Protect(b) || a != b) {
        state.SkipWithError("the EVP transform does not match libsrtp2");
        return;
    }
    ProtectEach(state, tx, p);
}

// Protected packets made once; each iteration unprotects a fresh copy of the next one.
std::vector<std::vector<unsigned char>> protectedPackets(size_t total)
{
    LibSrtpPeer tx(kKey, kSalt, false, true);
    std::vector<std::vector<unsigned char>> out;
    for (int i = 0; i < 4096; i++) {
        std::vector<unsigned char> p = packet(total, (uint16_t)(i + 1));
        tx.Protect(p);
        out.push_back(p);
    }
    return out;
}

void OursUnprotect(benchmark::State& state)
{
    std::vector<std::vector<unsigned char>> packets = protectedPackets((size_t)state.range(0));
    // Our replay list refuses the second round too: the session is recreated then, as libsrtp2's.
    std::unique_ptr<ISrtpSession> rx(ISrtpSession::Create(kKey, kSalt, nullptr));
    std::vector<unsigned char> work;
    size_t i = 0;
    for (auto _ : state) {
        if (i && i % packets.size() == 0) {
            state.PauseTiming();
            rx.reset(ISrtpSession::Create(kKey, kSalt, nullptr));
            state.ResumeTiming();
        }
        work = packets[i++ % packets.size()];
        int n = rx->UnprotectRtp(work.data(), (int)work.size());
        if (!n) state.SkipWithError("unprotect failed");
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}

void LibsrtpUnprotect(benchmark::State& state)
{
    std::vector<std::vector<unsigned char>> packets = protectedPackets((size_t)state.range(0));
    // Replay protection would refuse the second round of packets; this peer is recreated then.
    std::unique_ptr<LibSrtpPeer> rx(new LibSrtpPeer(kKey, kSalt, false, false, 128));
    std::vector<unsigned char> work;
    size_t i = 0;
    for (auto _ : state) {
        if (i && i % packets.size() == 0) {
            state.PauseTiming();
            rx.reset(new LibSrtpPeer(kKey, kSalt, false, false, 128));
            state.ResumeTiming();
        }
        work = packets[i++ % packets.size()];
        if (!rx->Unprotect(work)) state.SkipWithError("unprotect failed");
        benchmark::DoNotOptimize(work.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}

void EvpUnprotect(benchmark::State& state)
{
    std::vector<std::vector<unsigned char>> packets = protectedPackets((size_t)state.range(0));
    EvpSrtp rx(kKey, kSalt);
    std::vector<unsigned char> work;
    size_t i = 0;
    for (auto _ : state) {
        work = packets[i++ % packets.size()];
        if (!rx.Unprotect(work)) state.SkipWithError("unprotect failed");
        benchmark::DoNotOptimize(work.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(OursProtect)->Arg(172)->Arg(1212);
BENCHMARK(LibsrtpProtect)->Arg(172)->Arg(1212);
BENCHMARK(EvpProtect)->Arg(172)->Arg(1212);
BENCHMARK(OursUnprotect)->Arg(172)->Arg(1212);
BENCHMARK(LibsrtpUnprotect)->Arg(172)->Arg(1212);
BENCHMARK(EvpUnprotect)->Arg(172)->Arg(1212);
