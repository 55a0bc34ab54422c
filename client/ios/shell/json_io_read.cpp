#include "client/ios/shell/json_io.h"

bool JsonIo::whitespace(char16_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool JsonIo::unquoted(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

size_t JsonIo::skip_whitespace(const std::u16string& text, size_t i)
{
    while (i < text.size() && whitespace(text[i])) i++;
    return i < text.size() ? i : text.size();
}

size_t JsonIo::unescape(const std::u16string& text, size_t i, std::u16string& out)
{
    const size_t len = text.size();
    while (i < len) {
        char16_t c = text[i];
        if (c == '"') return i;
        if (c != '\\') {
            out += c;
            i++;
            continue;
        }
        if (i + 1 >= len) return len;
        char16_t e = text[i + 1];
        i += 2;
        switch (e) {
        case '"':
        case '/':
        case '\\': out += e; break;
        case 'b': out += u'\b'; break;
        case 'f': out += u'\f'; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 't': out += u'\t'; break;
        case 'u': {
            if (i + 4 > len) return len;
            // Four characters belong to the escape; their hexadecimal prefix is the unit.
            unsigned value = 0;
            for (size_t k = i; k < i + 4; k++) {
                char16_t h = text[k];
                int digit = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
                if (digit < 0) break;
                value = value * 16 + (unsigned)digit;
            }
            out += (char16_t)value;
            i += 4;
            break;
        }
        default: break;  // an unknown escape is dropped with its backslash
        }
    }
    return len;
}

size_t JsonIo::read(const std::u16string& text, size_t i, int base, const ShellText& name, int depth)
{
    const size_t len = text.size(), fail = len + 1;
    i = skip_whitespace(text, i);
    if (i >= len) return base == NONE ? i : fail;
    char16_t c = text[i];
    if (c == '{' || c == '[') {
        if (depth >= MAX_DEPTH) return fail;
        const bool object = c == '{';
        const char16_t close = object ? '}' : ']';
        const int e = index;
        if (!append(object ? JsonContent::OBJECT : JsonContent::ARRAY, 0, base, name, std::nullopt)) return fail;
        i++;
        for (;;) {
            i = skip_whitespace(text, i);
            if (i >= len) return fail;
            if (text[i] == close) {
                content.get(e)->set_count(index - e - 1);
                return i + 1;
            }
            if (index != e + 1) {
                if (text[i] != ',') return fail;
                i = skip_whitespace(text, i + 1);
                if (i >= len) return fail;
            }
            ShellText member;
            if (object) {
                if (text[i] != '"') return fail;
                std::u16string n;
                i = unescape(text, i + 1, n);
                if (i >= len || n.size() > MAX_TEXT) return fail;
                i = skip_whitespace(text, i + 1);
                if (i >= len || text[i] != ':') return fail;
                i++;
                member = std::move(n);
            }
            i = read(text, i, e, member, depth + 1);
            if (i >= len) return fail;
        }
    }
    if (c == '"') {
        std::u16string s;
        size_t q = unescape(text, i + 1, s);
        if (q >= len) return fail;
        if (!append(JsonContent::VALUE, JsonContent::FLAG_QUOTED, base, name, std::move(s))) return fail;
        return q + 1;
    }
    if (unquoted(c)) {
        size_t j = i;
        while (j < len && unquoted(text[j])) j++;
        if (j == len && index != 0) return fail;
        if (!append(JsonContent::VALUE, 0, base, name, text.substr(i, j - i))) return fail;
        return j;
    }
    return fail;
}

bool JsonIo::decode_(const std::u16string& text)
{
    index = 0;
    size_t end = read(text, 0, NONE, std::nullopt, 0);
    return end <= text.size() && skip_whitespace(text, end) == text.size();
}
