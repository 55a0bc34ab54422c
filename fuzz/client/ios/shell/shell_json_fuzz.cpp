// The shell's JSON reader on arbitrary text. Bytes become code units one by one, except that
// 0xFF takes the next two bytes as one 16-bit unit (surrogates and the rest of the plane). A
// document that decodes must hold consistent items, write out as text that decodes again, and
// write the same text the second time.
#include <cstdint>
#include <string>

#include "client/ios/shell/json_io.h"

namespace {

void Check(bool ok)
{
    if (!ok) __builtin_trap();
}

void CheckItems(const JsonIo& j)
{
    for (int i = 0; i < j.index; i++) {
        const JsonContent* item = j.content.get(i);
        Check(item != nullptr);
        if (item->get_type() == JsonContent::VALUE) {
            Check(item->info && item->get_count() == (int)item->info->size());
        }
        else {
            Check(i + item->get_count() < j.index);
            Check(!item->info);
        }
        int base = item->get_base();
        Check(i == 0 ? base == JsonContent::NO_BASE : base < i);
        if (item->name) Check(j.get_id(JsonIo::ANY, (uint16_t)base, (uint8_t)item->get_flags(), item->name) <= i);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string text;
    for (size_t i = 0; i < size; i++) {
        if (data[i] == 0xFF && i + 2 < size) {
            text += (char16_t)(data[i + 1] | data[i + 2] << 8);
            i += 2;
        }
        else {
            text += (char16_t)data[i];
        }
    }
    JsonIo j;
    if (!j.decode(text)) return 0;
    CheckItems(j);
    std::u16string first;
    j.encode(first);
    JsonIo again;
    Check(again.decode(first));
    Check(again.index == j.index);
    std::u16string second;
    again.encode(second);
    Check(second == first);
    return 0;
}
