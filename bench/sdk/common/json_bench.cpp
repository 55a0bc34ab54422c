// JSON decode and encode against RapidJSON (in-situ parser, Writer) on message-sized documents
// from about 100 bytes to 20 KB. Bytes per second over the documents of one size class.
#define RAPIDJSON_SSE2
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sdk/common/json.h"

namespace {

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

void DecodeOurs(benchmark::State& state)
{
    const Corpus& c = CorpusFor((int)state.range(0));
    std::vector<char> buf(c.longest + 1);
    auto json = std::make_unique<json_io>(nullptr);
    for (auto _ : state) {
        for (const std::string& d : c.docs) {
            memcpy(buf.data(), d.c_str(), d.size() + 1);
            new (json.get()) json_io(buf.data());
            if (!json->decode()) state.SkipWithError("decode failed");
            benchmark::DoNotOptimize(json->count);
        }
    }
    Label(state, c);
}

void DecodeRapid(benchmark::State& state)
{
    const Corpus& c = CorpusFor((int)state.range(0));
    std::vector<char> buf(c.longest + 1);
    for (auto _ : state) {
        for (const std::string& d : c.docs) {
            memcpy(buf.data(), d.c_str(), d.size() + 1);
            rapidjson::Document doc;
            if (doc.ParseInsitu(buf.data()).HasParseError()) state.SkipWithError("parse failed");
            benchmark::DoNotOptimize(doc.MemberCount());
        }
    }
    Label(state, c);
}

// Table or document to text, decoded once beforehand.
void EncodeOurs(benchmark::State& state)
{
    const Corpus& c = CorpusFor((int)state.range(0));
    std::vector<std::vector<char>> texts;
    std::vector<std::unique_ptr<json_io>> tables;
    for (const std::string& d : c.docs) {
        texts.emplace_back(d.c_str(), d.c_str() + d.size() + 1);
        tables.push_back(std::make_unique<json_io>(texts.back().data()));
        tables.back()->decode();
    }
    std::vector<char> out(c.longest * 2 + 16);
    for (auto _ : state) {
        for (auto& t : tables) {
            char* cursor = out.data();
            t->encode_to_string(0, &cursor, 0xFFFF);
            benchmark::DoNotOptimize(cursor);
        }
    }
    Label(state, c);
}

void EncodeRapid(benchmark::State& state)
{
    const Corpus& c = CorpusFor((int)state.range(0));
    std::vector<std::unique_ptr<rapidjson::Document>> docs;
    for (const std::string& d : c.docs) {
        docs.push_back(std::make_unique<rapidjson::Document>());
        docs.back()->Parse(d.c_str());
    }
    rapidjson::StringBuffer sb;
    for (auto _ : state) {
        for (auto& d : docs) {
            sb.Clear();
            rapidjson::Writer<rapidjson::StringBuffer> w(sb);
            d->Accept(w);
            benchmark::DoNotOptimize(sb.GetString());
        }
    }
    Label(state, c);
}

// Building from program values and writing, as message handlers do: the same steps replayed
// into json_io's add operations and into RapidJSON's Writer.
struct Step {
    enum Kind { OBJECT, ARRAY, END, STRING, INT, BOOL } kind;
    std::string name;
    std::string text;
    int number;
    bool hasName;
};

void Steps(const rapidjson::Value& v, const char* name, std::vector<Step>& out)
{
    Step s{Step::END, name ? name : "", "", 0, name != nullptr};
    if (v.IsObject() || v.IsArray()) {
        s.kind = v.IsObject() ? Step::OBJECT : Step::ARRAY;
        out.push_back(s);
        if (v.IsObject())
            for (auto& m : v.GetObject()) Steps(m.value, m.name.GetString(), out);
        else
            for (auto& e : v.GetArray()) Steps(e, nullptr, out);
        out.push_back(Step{Step::END, "", "", 0, false});
        return;
    }
    if (v.IsString()) {
        s.kind = Step::STRING;
        s.text.assign(v.GetString(), v.GetStringLength());
    } else if (v.IsInt()) {
        s.kind = Step::INT;
        s.number = v.GetInt();
    } else {
        s.kind = Step::BOOL;
        s.number = v.IsTrue();
    }
    out.push_back(s);
}

std::vector<std::vector<Step>> StepsFor(const Corpus& c)
{
    std::vector<std::vector<Step>> all;
    for (const std::string& d : c.docs) {
        rapidjson::Document doc;
        doc.Parse(d.c_str());
        all.emplace_back();
        Steps(doc, nullptr, all.back());
    }
    return all;
}

void BuildOurs(benchmark::State& state)
{
    const Corpus& c = CorpusFor((int)state.range(0));
    auto all = StepsFor(c);
    std::vector<char> out(c.longest * 2 + 16), scratch(c.longest + 16);
    auto json = std::make_unique<json_io>(nullptr);
    u16 stack[64];
    for (auto _ : state) {
        for (const auto& steps : all) {
            new (json.get()) json_io(out.data());
            char* s = scratch.data();
            int depth = 0;
            u16 base = json_io::NONE;
            for (const Step& st : steps) {
                const char* name = st.hasName ? st.name.c_str() : nullptr;
                switch (st.kind) {
                case Step::OBJECT: stack[depth++] = base; base = json->add_object(base, name); break;
                case Step::ARRAY: stack[depth++] = base; base = json->add_array(base, name); break;
                case Step::END: base = stack[--depth]; break;
                case Step::STRING: json->add_string(base, name, st.text.c_str(), (int)st.text.size()); break;
                case Step::INT: json->add_int(base, name, st.number, &s); break;
                case Step::BOOL: json->add_bool(base, name, st.number); break;
                }
            }
            benchmark::DoNotOptimize(json->encode());
        }
    }
    Label(state, c);
}

void BuildRapid(benchmark::State& state)
{
    const Corpus& c = CorpusFor((int)state.range(0));
    auto all = StepsFor(c);
    rapidjson::StringBuffer sb;
    bool object[64];
    for (auto _ : state) {
        for (const auto& steps : all) {
            sb.Clear();
            rapidjson::Writer<rapidjson::StringBuffer> w(sb);
            int depth = 0;
            for (const Step& st : steps) {
                if (st.hasName) w.Key(st.name.c_str(), (rapidjson::SizeType)st.name.size());
                switch (st.kind) {
                case Step::OBJECT: object[depth++] = true; w.StartObject(); break;
                case Step::ARRAY: object[depth++] = false; w.StartArray(); break;
                case Step::END:
                    if (object[--depth]) w.EndObject();
                    else w.EndArray();
                    break;
                case Step::STRING: w.String(st.text.c_str(), (rapidjson::SizeType)st.text.size()); break;
                case Step::INT: w.Int(st.number); break;
                case Step::BOOL: w.Bool(st.number); break;
                }
            }
            benchmark::DoNotOptimize(sb.GetString());
        }
    }
    Label(state, c);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    for (int i = 0; i < (int)(sizeof(kSizes) / sizeof(kSizes[0])); i++) b->Arg(i);
}

}  // namespace

BENCHMARK(DecodeOurs)->Apply(Sizes);
BENCHMARK(DecodeRapid)->Apply(Sizes);
BENCHMARK(EncodeOurs)->Apply(Sizes);
BENCHMARK(EncodeRapid)->Apply(Sizes);
BENCHMARK(BuildOurs)->Apply(Sizes);
BENCHMARK(BuildRapid)->Apply(Sizes);
