// The shell's reference decoder on arbitrary bytes. The output is never longer than what was
// read, decoding in place gives the same bytes as into a separate buffer, and text without an
// ampersand comes out unchanged.
#include <cstdint>
#include <cstring>
#include <vector>

#include "client/ios/shell/ios_xml_io.h"

namespace {

void Check(bool ok)
{
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 16) return 0;
    // Exactly the input's bytes, so that reading past them is caught.
    std::vector<char> in(data, data + size);
    std::vector<char> out(size + 1);
    int n = IOSXmlIo::xml_to_str(out.data(), in.data(), (int)size);
    size_t read = strnlen(in.data(), size);
    Check(n >= 0 && (size_t)n <= read && out[(size_t)n] == 0);
    if (!memchr(in.data(), '&', read)) Check((size_t)n == read && memcmp(out.data(), in.data(), read) == 0);

    std::vector<char> place(size + 1);
    if (size) memcpy(place.data(), data, size);
    int m = IOSXmlIo::xml_to_str(place.data(), place.data(), (int)size);
    Check(m == n && memcmp(place.data(), out.data(), (size_t)n + 1) == 0);
    return 0;
}
