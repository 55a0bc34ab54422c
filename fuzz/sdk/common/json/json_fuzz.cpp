// Decoder on arbitrary bytes; a document that decodes is walked, written back through the
// bounded writer and decoded again, which must succeed and give the same items.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "sdk/common/json/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    auto json = std::make_unique<json_io>(text.data());
    if (!json->decode()) return 0;

    u16 root = json->get_first(json_io::ANY, json_io::NONE);
    u16 cursor = 0;
    bool present;
    while (cursor != json_io::NONE) json->next_value(root, false, &cursor, &present);
    for (u16 i = 0; i < json->count; i++) {
        const json_content& item = json->items[i];
        if (item.type == json_io::VALUE && strlen(item.info) > item.count) __builtin_trap();
        if (item.name) (void)json->get_int(item.base, item.name, &present);
    }

    // Names were never unescaped, so a decoded document always writes back as a decodable one,
    // and nothing it holds changes on the way.
    std::vector<char> out(size * 6 + 16);
    char* w = out.data();
    if (!json->encode_to_string(0, &w, 0xFFFF, out.data() + out.size())) __builtin_trap();
    auto again = std::make_unique<json_io>(out.data());
    if (!again->decode() || again->count != json->count) __builtin_trap();
    for (u16 i = 0; i < json->count; i++) {
        const json_content& a = json->items[i];
        const json_content& b = again->items[i];
        if (a.type != b.type || a.flags != b.flags || a.base != b.base || a.count != b.count) __builtin_trap();
        if (!a.name != !b.name || (a.name && strcmp(a.name, b.name))) __builtin_trap();
        if (a.type == json_io::VALUE && memcmp(a.info, b.info, a.count)) __builtin_trap();
    }
    return 0;
}
