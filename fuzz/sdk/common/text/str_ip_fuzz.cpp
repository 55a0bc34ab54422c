// Address texts come from peers (candidates, DNS answers, proxy settings).
#include <arpa/inet.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "sdk/common/text/str_ip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    const char* end = nullptr;
    u16 prefix = 0;
    str::ip_addr a = str::text_to_ip(text.c_str(), &end, &prefix);
    if (end < text.c_str() || end > text.c_str() + strlen(text.c_str())) abort();
    // A text that inet_pton takes whole must read whole to the same address.
    byte theirs[16];
    if (inet_pton(AF_INET6, text.c_str(), theirs) == 1 &&
        (*end != 0 || memcmp(theirs, a.b, 16) != 0 || prefix != 128))
        abort();
    static const byte zero[16] = {};
    if (end == text.c_str()) {
        if (memcmp(a.b, zero, 16) != 0 || prefix != 128) abort();
        return 0;
    }
    // What was read must print and read back to the same address.
    for (bool brackets : {false, true}) {
        char out[64];
        int n = str::ip_to_text(out, sizeof(out), a.b, brackets);
        if (n <= 0 || (size_t)n != strlen(out)) abort();
        const char* end2 = nullptr;
        str::ip_addr b = str::text_to_ip(out, &end2, nullptr);
        if (end2 != out + n || memcmp(a.b, b.b, 16) != 0) abort();
    }
    return 0;
}
