// Our side of the JSON benchmark: one json_io reused for every document, as handlers keep
// theirs beside the text buffer.
#include <cstring>

#include "bench/sdk/common/json/json_bench.h"
#include "sdk/common/json/json.h"

namespace json_bench {
namespace {

class Ours : public Side {
public:
    explicit Ours(size_t longest) : out(longest * 2 + 16), scratch(longest + 16) {}

    bool Decode(char* text) override
    {
        new (json.get()) json_io(text);
        return json->decode();
    }
    void Keep(const std::vector<std::string>& docs) override
    {
        for (const std::string& d : docs) {
            texts.emplace_back(d.c_str(), d.c_str() + d.size() + 1);
            tables.push_back(std::make_unique<json_io>(texts.back().data()));
            tables.back()->decode();
        }
    }
    size_t Encode(size_t i) override
    {
        char* cursor = out.data();
        tables[i]->encode_to_string(0, &cursor, 0xFFFF);
        return (size_t)(cursor - out.data());
    }
    size_t Build(const std::vector<Step>& steps) override
    {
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
        return (size_t)json->encode();
    }
    const char* Output() const override { return out.data(); }

private:
    std::unique_ptr<json_io> json = std::make_unique<json_io>(nullptr);
    std::vector<char> out, scratch;
    std::vector<std::vector<char>> texts;
    std::vector<std::unique_ptr<json_io>> tables;
    u16 stack[64];
};

}  // namespace

std::unique_ptr<Side> MakeOurs(size_t longest)
{
    return std::make_unique<Ours>(longest);
}

}  // namespace json_bench
