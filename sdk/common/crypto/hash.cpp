#include "sdk/common/crypto/hash.h"

#include "sdk/common/log/debug_assert.h"

namespace {

bool known(int type)
{
    return type >= HASH_NONE && type <= HASH_SHA512;
}

} // namespace

hash::hash() : type(HASH_NONE)
{
}

void hash::init(int type)
{
    if (!known(type)) ASSERT("hash::init not implemented");
    this->type = type;
    switch (type) {
    case HASH_MD4: md4_init(&state.md); break;
    case HASH_MD5: md5_init(&state.md); break;
    case HASH_SHA1: sha1_init(&state.sha1); break;
    case HASH_SHA224:
    case HASH_SHA256: sha256_init(&state.sha256, type == HASH_SHA224); break;
    case HASH_SHA384:
    case HASH_SHA512: sha512_init(&state.sha512, type == HASH_SHA384); break;
    }
}

void hash::update(const void* data, size_t len)
{
    if (!known(type)) ASSERT("hash::update not implemented");
    const byte* p = (const byte*)data;
    switch (type) {
    case HASH_MD4: md4_update(&state.md, p, len); break;
    case HASH_MD5: md5_update(&state.md, p, len); break;
    case HASH_SHA1: sha1_update(&state.sha1, p, len); break;
    case HASH_SHA224:
    case HASH_SHA256: sha256_update(&state.sha256, p, len); break;
    case HASH_SHA384:
    case HASH_SHA512: sha512_update(&state.sha512, p, len); break;
    }
}

void hash::final(byte* out)
{
    if (!known(type)) ASSERT("hash::Final not implemented");
    switch (type) {
    case HASH_MD4: md4_final(&state.md, out); break;
    case HASH_MD5: md5_final(&state.md, out); break;
    case HASH_SHA1: sha1_final(&state.sha1, out); break;
    case HASH_SHA224:
    case HASH_SHA256: sha256_final(&state.sha256, out); break;
    case HASH_SHA384:
    case HASH_SHA512: sha512_final(&state.sha512, out); break;
    }
}

int hash::size() const
{
    static const int sizes[] = {0, 16, 16, 20, 28, 32, 48, 64};
    if (!known(type)) ASSERT("hash not initialized");
    return sizes[type];
}
