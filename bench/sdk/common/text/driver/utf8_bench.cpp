// UTF-8 validation and UTF-8 to UTF-16 conversion, ours against ICU's u_strFromUTF8, on 64 KiB
// of mixed-script text (ASCII markup, Latin with marks, Cyrillic, Greek, CJK, emoji). Bytes per
// second; both sides must agree on the result before timing starts.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/sdk/common/text/driver/utf8_bench.h"

namespace {

using namespace utf8_bench;

const std::string& Text()
{
    static const std::string text = [] {
        static const char* const words[] = {"<name>", "Stra\xC3\x9F" "e", "M\xC3\xBCnchen", "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",
                                            "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1", "\xE6\x9D\xB1\xE4\xBA\xAC", "\xF0\x9F\x98\x80",
                                            "call", "ringing", "\"id\":42,", "\xC3\xA9t\xC3\xA9", " "};
        std::mt19937 rng(1);
        std::string s;
        while (s.size() < 65536) s += words[rng() % (sizeof(words) / sizeof(words[0]))];
        return s;
    }();
    return text;
}

template <bool (*Valid)(const char*, size_t)>
void Validate(benchmark::State& state)
{
    const std::string& text = Text();
    if (!Valid(text.data(), text.size())) state.SkipWithError("the text did not validate");
    for (auto _ : state) benchmark::DoNotOptimize(Valid(text.data(), text.size()));
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}

template <size_t (*Convert)(const char*, size_t, uint16_t*, size_t)>
void ToUtf16(benchmark::State& state)
{
    const std::string& text = Text();
    std::vector<uint16_t> out(text.size() + 1);
    std::vector<uint16_t> reference(text.size() + 1);
    size_t want = IcuToUtf16(text.c_str(), text.size(), reference.data(), reference.size());
    if (Convert(text.c_str(), text.size(), out.data(), out.size()) != want ||
        !std::equal(out.begin(), out.begin() + (long)want, reference.begin()))
        state.SkipWithError("the sides disagree");
    for (auto _ : state) benchmark::DoNotOptimize(Convert(text.c_str(), text.size(), out.data(), out.size()));
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)text.size());
}

}

BENCHMARK(Validate<OursValid>)->Name("Utf8Validate/ours");
BENCHMARK(Validate<IcuValid>)->Name("Utf8Validate/icu");
BENCHMARK(ToUtf16<OursToUtf16>)->Name("Utf8ToUtf16/ours");
BENCHMARK(ToUtf16<IcuToUtf16>)->Name("Utf8ToUtf16/icu");
