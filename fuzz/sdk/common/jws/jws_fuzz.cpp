// Flattened and compact JWS texts and JWKs from arbitrary bytes. A compact text that converts
// to the flattened form must convert back to itself.
#include <cstdint>
#include <cstring>
#include <string>

#include "sdk/common/jws/jws.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text((const char*)data, size);
    text = text.c_str(); // the interfaces take terminated texts
    jwk_key key = {};
    jwk_read(text.c_str(), &key);
    key.alg = JWS_ALG_ES256;
    jws_verify(text.c_str(), &key);
    char header[128], prot[128], payload[128];
    jws_read(text.c_str(), header, sizeof(header), prot, sizeof(prot), payload, sizeof(payload));

    std::string flat(2 * text.size() + 64, '\0');
    unsigned n = decode_compact_jws(text.c_str(), flat.data(), (unsigned)flat.size());
    if (n) {
        std::string back(text.size() + 1, '\0');
        unsigned m = jws_to_compact(flat.c_str(), back.data(), (unsigned)back.size());
        if (m != text.size() || memcmp(back.data(), text.data(), m)) __builtin_trap();
    }
    return 0;
}
