#include "client/ios/shell/shell_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sdk/common/text/str_utf.h"

ShellText ShellTextFromUtf8(const char* utf8)
{
    if (!utf8) return std::nullopt;
    std::vector<u16> units(strlen(utf8) + 1);
    unsigned n = str::utf8_to_ucs2(utf8, units.data(), (unsigned)units.size());
    return std::u16string((const char16_t*)units.data(), n);
}

std::string ShellTextUtf8(const ShellText& text)
{
    if (!text) return "";
    std::string out(text->size() * 3 + 1, '\0');
    out.resize(str::n_from_ucs2((const u16*)text->data(), (int)text->size(), out.data(), (unsigned)out.size()));
    return out;
}

std::string ShellFormat(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out(n > 0 ? (size_t)n + 1 : 1, '\0');
    if (n > 0) vsnprintf(out.data(), out.size(), fmt, args);
    va_end(args);
    out.resize(n > 0 ? (size_t)n : 0);
    return out;
}
