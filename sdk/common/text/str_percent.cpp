#include "sdk/common/text/str_percent.h"

#include "sdk/common/text/str_hex.h"

std::optional<std::string> str::percent_decode(std::string_view text, PercentMode mode)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '%') {
            int high = i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
            int low = high >= 0 ? hex_value(text[i + 2]) : -1;
            if (low >= 0) {
                out += (char)(high << 4 | low);
                i += 2;
                continue;
            }
            if (mode == PercentMode::Strict) return std::nullopt;
        }
        out += text[i];
    }
    if (mode == PercentMode::Strict && !is_utf8(out)) return std::nullopt;
    return out;
}

bool str::is_utf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        unsigned char c = (unsigned char)text[i];
        size_t n;
        unsigned min, value;
        if (c < 0x80) n = 1, min = 0, value = c;
        else if ((c >> 5) == 6) n = 2, min = 0x80, value = c & 0x1f;
        else if ((c >> 4) == 14) n = 3, min = 0x800, value = c & 0x0f;
        else if ((c >> 3) == 30) n = 4, min = 0x10000, value = c & 0x07;
        else return false;
        if (i + n > text.size()) return false;
        for (size_t k = 1; k < n; k++) {
            unsigned char d = (unsigned char)text[i + k];
            if ((d >> 6) != 2) return false;
            value = value << 6 | (d & 0x3f);
        }
        if (value < min || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return false;
        i += n;
    }
    return true;
}
