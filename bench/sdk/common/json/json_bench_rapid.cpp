// RapidJSON's side of the JSON benchmark, set up as a program that handles many messages
// would, without heap work per message: the in-situ parser into one document whose pool
// allocator works in a reused buffer and is cleared per message; writing into a reused string
// buffer. Of the Writer set-ups tried, each operation keeps its fastest: a kept Writer reset
// per document for Encode; for Build a Writer per document with its level stack in a reused
// pool (a kept one measured 1.7 times slower there, the loop keeping less in registers).
// RAPIDJSON_SSE2 selects its SSE2 scanning, which every x86-64 processor has.
#define RAPIDJSON_SSE2
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "bench/sdk/common/json/json_bench.h"

namespace json_bench {
namespace {

using Pool = rapidjson::MemoryPoolAllocator<>;
using Document = rapidjson::GenericDocument<rapidjson::UTF8<>, Pool>;
using Writer = rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, Pool>;

class Rapid : public Side {
public:
    // The pool buffer holds the values of the longest document many times over, so the pool
    // never takes a chunk from the heap.
    explicit Rapid(size_t longest) : buffer(longest * 8 + 4096), pool(buffer.data(), buffer.size() * sizeof(buffer[0])) {}

    bool Decode(char* text) override
    {
        pool.Clear();
        return !doc.ParseInsitu(text).HasParseError();
    }
    void Keep(const std::vector<std::string>& docs) override
    {
        for (const std::string& d : docs) {
            kept.push_back(std::make_unique<rapidjson::Document>());
            kept.back()->Parse(d.c_str());
        }
    }
    size_t Encode(size_t i) override
    {
        sb.Clear();
        keptWriter.Reset(sb);
        kept[i]->Accept(keptWriter);
        return sb.GetSize();
    }
    size_t Build(const std::vector<Step>& steps) override
    {
        sb.Clear();
        levels.Clear();
        Writer writer(sb, &levels);
        int depth = 0;
        for (const Step& st : steps) {
            if (st.hasName) writer.Key(st.name.c_str(), (rapidjson::SizeType)st.name.size());
            switch (st.kind) {
            case Step::OBJECT: object[depth++] = true; writer.StartObject(); break;
            case Step::ARRAY: object[depth++] = false; writer.StartArray(); break;
            case Step::END:
                if (object[--depth]) writer.EndObject();
                else writer.EndArray();
                break;
            case Step::STRING: writer.String(st.text.c_str(), (rapidjson::SizeType)st.text.size()); break;
            case Step::INT: writer.Int(st.number); break;
            case Step::BOOL: writer.Bool(st.number); break;
            }
        }
        return sb.GetSize();
    }
    const char* Output() const override { return sb.GetString(); }

private:
    std::vector<unsigned long long> buffer;  // aligned for the pool's chunk header
    Pool pool;
    Document doc{&pool};
    std::vector<std::unique_ptr<rapidjson::Document>> kept;
    rapidjson::StringBuffer sb;
    rapidjson::Writer<rapidjson::StringBuffer> keptWriter{sb};
    bool object[64];
    unsigned long long levelBuffer[256];  // aligned for the pool's chunk header
    Pool levels{levelBuffer, sizeof(levelBuffer)};
};

void AddSteps(const rapidjson::Value& v, const char* name, std::vector<Step>& out)
{
    Step s{Step::END, name ? name : "", "", 0, name != nullptr};
    if (v.IsObject() || v.IsArray()) {
        s.kind = v.IsObject() ? Step::OBJECT : Step::ARRAY;
        out.push_back(s);
        if (v.IsObject())
            for (auto& m : v.GetObject()) AddSteps(m.value, m.name.GetString(), out);
        else
            for (auto& e : v.GetArray()) AddSteps(e, nullptr, out);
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

}  // namespace

std::unique_ptr<Side> MakeRapid(size_t longest)
{
    return std::make_unique<Rapid>(longest);
}

std::vector<Step> StepsOf(const std::string& doc)
{
    rapidjson::Document d;
    d.Parse(doc.c_str());
    std::vector<Step> steps;
    AddSteps(d, nullptr, steps);
    return steps;
}

}  // namespace json_bench
