// STUN connectivity checks as the ICE agent makes and reads them: building a check request and
// its success response, and reading each of them with integrity and fingerprint checks.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/stun/stun.h"

namespace {

const byte kTransaction[16] = {0x21, 0x12, 0xa4, 0x42, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const char kLocal[] = "lufr";
const char kRemote[] = "8hhY";
const char kPassword[] = "asd88jhf7jxd33kk0bc6p9fa";

std::vector<byte> Request()
{
    int len = 0;
    byte* m = StunBuildCheckRequest(kTransaction, kLocal, kRemote, kPassword, 0x6e7f1eff, true, 0x932ff9b151263b36ull,
                                    false, false, &len);
    std::vector<byte> v(m, m + len);
    free(m);
    return v;
}

std::vector<byte> Response()
{
    static const byte addr[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 192, 0, 2, 1};
    int len = 0;
    byte* m = StunBuildCheckResponse(kTransaction, kPassword, addr, 32853, false, nullptr, nullptr, &len);
    std::vector<byte> v(m, m + len);
    free(m);
    return v;
}

void BuildCheckRequest(benchmark::State& state)
{
    for (auto _ : state) {
        int len;
        byte* m = StunBuildCheckRequest(kTransaction, kLocal, kRemote, kPassword, 0x6e7f1eff, true,
                                        0x932ff9b151263b36ull, false, false, &len);
        benchmark::DoNotOptimize(m);
        free(m);
    }
}

void ReadCheckRequest(benchmark::State& state)
{
    const std::vector<byte> request = Request();
    std::vector<byte> work(request.size());
    for (auto _ : state) {
        // A fresh copy each time, as a received datagram would be.
        memcpy(work.data(), request.data(), request.size());
        byte t[16];
        u32 priority;
        bool controlling, use;
        u64 tie;
        int r = StunReadRequest(work.data(), (int)work.size(), kRemote, kLocal, kPassword, t, &priority, &controlling,
                                &tie, &use, false, nullptr);
        if (r != 0) state.SkipWithError("request refused");
        benchmark::DoNotOptimize(priority);
    }
}

void BuildCheckResponse(benchmark::State& state)
{
    static const byte addr[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 192, 0, 2, 1};
    for (auto _ : state) {
        int len;
        byte* m = StunBuildCheckResponse(kTransaction, kPassword, addr, 32853, false, nullptr, nullptr, &len);
        benchmark::DoNotOptimize(m);
        free(m);
    }
}

void ReadCheckResponse(benchmark::State& state)
{
    const std::vector<byte> response = Response();
    std::vector<byte> work(response.size());
    for (auto _ : state) {
        memcpy(work.data(), response.data(), response.size());
        byte addr[16];
        u16 port;
        bool ok = IceStun::readResponse(work.data(), (int)work.size(), kPassword, kTransaction, addr, &port, false);
        if (!ok) state.SkipWithError("response refused");
        benchmark::DoNotOptimize(port);
    }
}

} // namespace

BENCHMARK(BuildCheckRequest);
BENCHMARK(ReadCheckRequest);
BENCHMARK(BuildCheckResponse);
BENCHMARK(ReadCheckResponse);
