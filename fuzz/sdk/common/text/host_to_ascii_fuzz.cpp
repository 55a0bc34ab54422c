// Host names from outside: the result must be terminated, fit and be plain ASCII.
#include "sdk/common/text/idna.h"
#include "sdk/common/text/punycode.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static void check(const char* out, unsigned size)
{
    size_t len = strnlen(out, size);
    if (len >= size) abort();
    for (size_t i = 0; i < len; i++) {
        if ((unsigned char)out[i] >= 0x80) abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    unsigned small = data[0] % 64 + 1;
    std::string host((const char*)data + 1, size - 1);
    for (unsigned outSize : {small, 1024u}) {
        std::vector<char> out(outSize + 1, 'Z');
        host_to_ascii(host.c_str(), out.data(), outSize);
        check(out.data(), outSize);
        if (out[outSize] != 'Z') abort();

        bool converted = false;
        int n = str::to_idna(host.c_str(), out.data(), outSize, &converted);
        if (converted && (n < 0 || (unsigned)n >= outSize || strlen(out.data()) != (size_t)n)) abort();
        if (!converted && n != 0) abort();
        if (out[outSize] != 'Z') abort();
    }
    char puny[256];
    int n = str::to_punycode(host.c_str(), puny, (int)small);
    if (n < 0 || (unsigned)n >= small || strlen(puny) != (size_t)n) abort();
    return 0;
}
