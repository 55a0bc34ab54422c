// Outside UTF-8: decoding stays within its bounds, re-encoding the units decodes to the same
// units, and the case-insensitive comparisons agree with themselves.
#include "sdk/common/text/str_compare.h"
#include "sdk/common/text/str_utf.h"
#include <cstdlib>
#include <string>
#include <vector>

static int sign(int v)
{
    return (v > 0) - (v < 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    unsigned max = data[0];
    std::string text((const char*)data + 1, size - 1);
    std::vector<u16> units(max + 1, 0xA5A5);
    unsigned n = str::utf8_to_ucs2(text.c_str(), units.data(), max);
    if (n > max || units[max] != 0xA5A5) abort();

    // A unit 0 (an overlong encoding of it) ends the text when encoded again.
    units[n] = 0;
    unsigned len = (unsigned)str::ucs2_len(units.data(), (int)n);
    std::vector<char> utf8(3 * len + 1);
    if (str::from_ucs2(units.data(), utf8.data(), (unsigned)utf8.size()) > 3 * len) abort();
    std::vector<u16> back(len + 1);
    if (str::utf8_to_ucs2(utf8.data(), back.data(), len + 1) != len) abort();
    for (unsigned i = 0; i < len; i++) {
        if (back[i] != units[i]) abort();
    }

    size_t half = text.size() / 2;
    std::string a = text.substr(0, half), b = text.substr(half);
    if (str::casecmp(text.c_str(), text.c_str()) != 0) abort();
    if (sign(str::casecmp(a.c_str(), b.c_str())) != -sign(str::casecmp(b.c_str(), a.c_str()))) abort();
    if (sign(str::ascii_casecmp(a.c_str(), b.c_str())) != -sign(str::ascii_casecmp(b.c_str(), a.c_str()))) abort();
    str::n_casecmp(a.c_str(), b.c_str(), (int)(data[0] % 16));
    return 0;
}
