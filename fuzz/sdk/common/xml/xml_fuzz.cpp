// Decoder on arbitrary bytes (the first byte picks reference resolution and the space option);
// a document that decodes is checked for a sound table, walked and written back.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "sdk/common/xml/xml.h"

// References may point at an ancestor: each tag is walked once.
static void Walk(xml_io& x, u16 base, std::vector<bool>& seen)
{
    for (u16 i = x.get_first(xml_io::ANY, base); i != xml_io::NONE; i = x.get_next(xml_io::ANY, base, i)) {
        if (x.nodes[i].type == xml_io::TAG && !seen[i]) {
            seen[i] = true;
            Walk(x, i, seen);
        }
        if (x.nodes[i].type == xml_io::CONTENT && x.nodes[i].info) {
            char out[256];
            int n = x.nodes[i].count < sizeof(out) ? x.nodes[i].count : sizeof(out) - 1;
            xml_io::xml_to_str(out, x.nodes[i].info, n);
        }
    }
    (void)x.get_tag(base, "a", "");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    std::vector<char> text(data + 1, data + size);
    text.push_back('\0');
    auto x = std::make_unique<xml_io>(text.data(), data[0] & 2, false);
    u16 consumed = 0;
    if (!x->decode(data[0] & 1, &consumed)) return 0;
    if (consumed > size) __builtin_trap();
    for (u16 i = 0; i < x->count; i++) {
        const xml_content& n = x->nodes[i];
        if (n.type == xml_io::TAG && i + n.count >= x->count) __builtin_trap();
        if ((n.type == xml_io::VALUE || (n.type == xml_io::CONTENT && n.info)) && n.info[n.count] != 0) __builtin_trap();
    }
    std::vector<bool> seen(x->count);
    Walk(*x, xml_io::NONE, seen);
    std::vector<char> out(size * 6 + 64);
    char* w = out.data();
    if (!x->encode_to_string(0, &w, out.data() + out.size())) __builtin_trap();
    return 0;
}
