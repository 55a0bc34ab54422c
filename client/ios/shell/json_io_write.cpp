#include "client/ios/shell/json_io.h"

void JsonIo::escape(const std::u16string& text, std::u16string& out)
{
    static const char hex[] = "0123456789abcdef";
    for (char16_t c : text) {
        switch (c) {
        case 0x08: out += u"\\b"; break;
        case 0x09: out += u"\\t"; break;
        case 0x0A: out += u"\\n"; break;
        case 0x0C: out += u"\\f"; break;
        case 0x0D: out += u"\\r"; break;
        case '"': out += u"\\\""; break;
        case '\\': out += u"\\\\"; break;
        default:
            if (c < 0x20) {
                out += u"\\u00";
                out += (char16_t)hex[c >> 4];
                out += (char16_t)hex[c & 15];
            }
            else {
                out += c;
            }
        }
    }
}

int JsonIo::encode_to_string_(int i, std::u16string& out) const
{
    if (i < 0 || i >= index) return 0;
    const JsonContent* item = content.get(i);
    if (item->get_type() == JsonContent::VALUE) {
        if (!item->info) return 1;
        if (item->get_flags() != JsonContent::FLAG_QUOTED) {
            out += *item->info;
            return 1;
        }
        out += '"';
        escape(*item->info, out);
        out += '"';
        return 1;
    }
    bool object = item->get_type() == JsonContent::OBJECT;
    out += object ? '{' : '[';
    int end = i + item->get_count();
    if (end >= index) end = index - 1;
    bool first = true;
    for (int c = i + 1; c <= end; c = nextindex(c)) {
        const JsonContent* child = content.get(c);
        // A value without text is left out, in arrays too, so that no empty element is written.
        if (child->get_type() == JsonContent::VALUE && !child->info) continue;
        if (!first) out += ',';
        first = false;
        if (object) {
            // Names are escaped like values, so that a name holding a quote still reads back.
            out += '"';
            if (child->name) escape(*child->name, out);
            out += u"\":";
        }
        encode_to_string_(c, out);
    }
    out += object ? '}' : ']';
    return 1 + item->get_count();
}

void JsonIo::encode_(std::u16string& out) const
{
    if (index != 0) encode_to_string_(0, out);
}
