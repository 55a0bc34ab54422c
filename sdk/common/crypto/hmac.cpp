#include "sdk/common/crypto/hmac.h"

#include <cstring>

namespace {

size_t block_size(int type)
{
    return type == HASH_SHA384 || type == HASH_SHA512 ? 128 : 64;
}

} // namespace

hmac::hmac() : type(HASH_NONE)
{
}

void hmac::init(int type, const void* key, size_t len)
{
    this->type = type;
    if (type == HASH_NONE) return;
    size_t b = block_size(type);
    byte block[128] = {};
    if (len > b) {
        hash h;
        h.init(type);
        h.update(key, len);
        h.final(block);
    }
    else if (len) {
        memcpy(block, key, len);
    }
    byte innerPad[128];
    for (size_t i = 0; i < b; i++) {
        outerPad[i] = block[i] ^ 0x5C;
        innerPad[i] = block[i] ^ 0x36;
    }
    inner.init(type);
    inner.update(innerPad, b);
}

void hmac::update(const void* data, size_t len)
{
    if (type != HASH_NONE) inner.update(data, len);
}

void hmac::final(byte* out)
{
    if (type == HASH_NONE) return;
    inner.final(out);
    hash outer;
    outer.init(type);
    outer.update(outerPad, block_size(type));
    outer.update(out, (size_t)outer.size());
    outer.final(out);
}
