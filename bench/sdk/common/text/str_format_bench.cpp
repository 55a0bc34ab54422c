// The engine against glibc snprintf on a mix of typical log lines.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "sdk/common/text/str_format.h"

namespace {

template <typename Fn>
void FormatLogLines(benchmark::State& state, Fn fn)
{
    char buf[512];
    void* self = &state;
    void* peer = buf;
    size_t bytes = 0;
    for (auto _ : state) {
        bytes += fn(buf, sizeof(buf), "UDSocket(%08x,%08x)::Bind localAddr:%s localPort:%i", 0x7f3a21u, 0x1c004u,
                    "192.168.178.20", 50012);
        bytes += fn(buf, sizeof(buf), "Dns(%p)::Dns(): cannot create pipe", self);
        bytes += fn(buf, sizeof(buf), "MediaChannel(%p,%p)::dnsRequestComplete %s -> %s (%i)", self, peer,
                    "stun.example.net", "203.0.113.7", 1);
        bytes += fn(buf, sizeof(buf), "ICE(%p) [%i] %s:%i,%i relayed (%s:%i,%i)", self, 3, "198.51.100.23", 61000,
                    61001, "10.0.0.12", 50000, 50001);
        bytes += fn(buf, sizeof(buf), "HttpClient(%p)::Recv len=%u total=%llu status=%i", self, 1400u,
                    123456789012ULL, 200);
        bytes += fn(buf, sizeof(buf), "Turn(%p,%p)::allocate %s:%u user=%s lifetime=%u nonce=%.*s", self, peer,
                    "turn.example.net", 3478u, "alice", 600u, 16, "f00dcafe1234567890abcdef");
        bytes += fn(buf, sizeof(buf), "SCTP(%p)::Send stream=%u ppid=%u len=%u tsn=%08x", self, 1u, 51u, 1180u,
                    0xdeadbeefu);
        bytes += fn(buf, sizeof(buf), "AudioIo(%p)::Process frames=%i level=%-6i peak=%5i", self, 480, -42, 32000);
        benchmark::DoNotOptimize(buf);
    }
    state.SetBytesProcessed((int64_t)bytes);
    state.SetItemsProcessed(state.iterations() * 8);
}

void BM_StrSnprintf(benchmark::State& state)
{
    FormatLogLines(state, [](char* out, int size, const char* fmt, auto... args) {
        return (size_t)str_snprintf(out, size, fmt, args...);
    });
}

void BM_GlibcSnprintf(benchmark::State& state)
{
    FormatLogLines(state, [](char* out, int size, const char* fmt, auto... args) {
        return (size_t)snprintf(out, (size_t)size, fmt, args...);
    });
}

BENCHMARK(BM_StrSnprintf);
BENCHMARK(BM_GlibcSnprintf);

}  // namespace
