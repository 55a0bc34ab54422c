// JSON decode, encode and building from values against RapidJSON (in-situ parser, Writer) on
// message-sized documents from about 100 bytes to 20 KB. Bytes per second over the documents
// of one size class. The measured code of each side is in json_bench_<side>.cpp.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/sdk/common/json/json_bench.h"

namespace {

using namespace json_bench;

const size_t kSizes[] = {100, 400, 1500, 5000, 20000};

// Messages in the shape of the system's own: type and interface, then arguments with device
// lists, candidates and SDP text (escaped CR LF), names with quotes and non-ASCII characters.
std::string Message(std::mt19937& rng, size_t target)
{
    auto pick = [&](unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(rng); };
    static const char* types[] = {"QueryDevices", "MediaEvent", "Connect", "RingerStart", "SetLogFlags"};
    static const char* names[] = {"Headset \\\"Pro\\\" 5", "Caf\xC3\xA9 Mic", "USB Audio", "Speakers \xE2\x82\xAC 2",
                                  "Jabra Link 380", "Line In \\u00e9"};
    std::string s = "{\"mt\":\"";
    s += types[pick(5)];
    s += "\",\"inf\":\"IMedia\",\"src\":\"web\",\"id\":" + std::to_string(rng() % 100000);
    s += ",\"args\":{\"ok\":true,\"channel\":" + std::to_string(pick(8));
    std::string body;
    bool sdp = target > 1000;
    if (target > 300) s += ",\"devices\":[";
    int devices = 0;
    while (target > 300 && s.size() + (sdp ? target / 3 : 0) < target - 100) {
        if (devices++) s += ",";
        s += "{\"id\":\"0x" + std::to_string(rng() % 0xFFFFFF) + "\",\"name\":\"" + names[pick(6)] +
             "\",\"in\":" + (pick(2) ? "true" : "false") + ",\"out\":false,\"rate\":" + std::to_string(8000 * (1 + pick(6))) +
             ",\"channels\":" + std::to_string(1 + pick(2)) + ",\"flags\":[" + std::to_string(pick(100)) + "," +
             std::to_string(pick(100)) + "]}";
    }
    if (target > 300) s += "]";
    if (sdp) {
        s += ",\"sdp\":\"v=0\\r\\no=- 4611731400430051336 2 IN IP4 127.0.0.1\\r\\ns=-\\r\\nt=0 0\\r\\n";
        while (s.size() < target - 30) {
            s += "a=candidate:" + std::to_string(rng() % 4000000000u) + " 1 udp " + std::to_string(rng() % 2130706431) +
                 " 192.168.1." + std::to_string(pick(255)) + " " + std::to_string(1024 + pick(60000)) +
                 " typ host generation 0\\r\\n";
        }
        s += "\"";
    }
    s += "},\"seq\":" + std::to_string(pick(1000)) + "}";
    return s;
}

// Ten documents of one size class, each with room for its terminator.
struct Corpus {
    std::vector<std::string> docs;
    size_t bytes = 0;
    size_t longest = 0;
    explicit Corpus(size_t target)
    {
        std::mt19937 rng((unsigned)target);
        for (int i = 0; i < 10; i++) {
            docs.push_back(Message(rng, target));
            bytes += docs.back().size();
            longest = std::max(longest, docs.back().size());
        }
    }
};

const Corpus& CorpusFor(int index)
{
    static std::vector<std::unique_ptr<Corpus>> all;
    if (all.empty())
        for (size_t t : kSizes) all.push_back(std::make_unique<Corpus>(t));
    return *all[index];
}

void Label(benchmark::State& state, const Corpus& c)
{
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)c.bytes);
    state.SetLabel(std::to_string(c.bytes / c.docs.size()) + " B/doc");
}

void Decode(benchmark::State& state, std::unique_ptr<Side> (*make)(size_t))
{
    const Corpus& c = CorpusFor((int)state.range(0));
    std::unique_ptr<Side> side = make(c.longest);
    std::vector<char> buf(c.longest + 1);
    for (auto _ : state) {
        for (const std::string& d : c.docs) {
            memcpy(buf.data(), d.c_str(), d.size() + 1);
            if (!side->Decode(buf.data())) state.SkipWithError("decode failed");
        }
    }
    Label(state, c);
}

// Table or document to text, decoded once beforehand.
void Encode(benchmark::State& state, std::unique_ptr<Side> (*make)(size_t))
{
    const Corpus& c = CorpusFor((int)state.range(0));
    std::unique_ptr<Side> side = make(c.longest);
    side->Keep(c.docs);
    for (auto _ : state) {
        for (size_t i = 0; i < c.docs.size(); i++) benchmark::DoNotOptimize(side->Encode(i));
    }
    Label(state, c);
}

// Building from program values and writing, as message handlers do: the same steps replayed
// into json_io's add operations and into RapidJSON's Writer.
void Build(benchmark::State& state, std::unique_ptr<Side> (*make)(size_t))
{
    const Corpus& c = CorpusFor((int)state.range(0));
    std::unique_ptr<Side> side = make(c.longest);
    std::vector<std::vector<Step>> all;
    for (const std::string& d : c.docs) all.push_back(StepsOf(d));
    for (auto _ : state) {
        for (const auto& steps : all) benchmark::DoNotOptimize(side->Build(steps));
    }
    Label(state, c);
}

// Both sides must write the same text, or the comparison is not of the same work.
void Agree(benchmark::State& state)
{
    const Corpus& c = CorpusFor((int)state.range(0));
    std::unique_ptr<Side> ours = MakeOurs(c.longest), rapid = MakeRapid(c.longest);
    ours->Keep(c.docs);
    rapid->Keep(c.docs);
    for (auto _ : state) {
        for (size_t i = 0; i < c.docs.size(); i++) {
            std::vector<Step> steps = StepsOf(c.docs[i]);
            size_t n = ours->Encode(i);
            if (n != rapid->Encode(i) || memcmp(ours->Output(), rapid->Output(), n)) state.SkipWithError("encoded texts differ");
            n = ours->Build(steps);
            if (n != rapid->Build(steps) || memcmp(ours->Output(), rapid->Output(), n)) state.SkipWithError("built texts differ");
        }
    }
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int i = 0; i < (int)(sizeof(kSizes) / sizeof(kSizes[0])); i++) b->Arg(i);
}

}  // namespace

BENCHMARK_CAPTURE(Decode, ours, MakeOurs)->Name("DecodeOurs")->Apply(Sizes);
BENCHMARK_CAPTURE(Decode, rapid, MakeRapid)->Name("DecodeRapid")->Apply(Sizes);
BENCHMARK_CAPTURE(Encode, ours, MakeOurs)->Name("EncodeOurs")->Apply(Sizes);
BENCHMARK_CAPTURE(Encode, rapid, MakeRapid)->Name("EncodeRapid")->Apply(Sizes);
BENCHMARK_CAPTURE(Build, ours, MakeOurs)->Name("BuildOurs")->Apply(Sizes);
BENCHMARK_CAPTURE(Build, rapid, MakeRapid)->Name("BuildRapid")->Apply(Sizes);
BENCHMARK(Agree)->Apply(Sizes)->Iterations(1);
