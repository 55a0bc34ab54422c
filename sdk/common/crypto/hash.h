#pragma once
// Message digest of a type chosen at run time. A plain value object without heap memory.
#include <cstddef>

#include "sdk/common/base/types.h"
#include "sdk/common/crypto/digest_state.h"

#define HASH_NONE 0
#define HASH_MD4 1
#define HASH_MD5 2
#define HASH_SHA1 3
#define HASH_SHA224 4
#define HASH_SHA256 5
#define HASH_SHA384 6
#define HASH_SHA512 7

#define HASH_MAX_SIZE 64

class hash {
public:
    hash();

    // Type 0 leaves the object inactive: update and final then do nothing.
    void init(int type);
    void update(const void* data, size_t len);
    // Writes size() bytes; the state is spent until the next init.
    void final(byte* out);
    int size() const;

private:
    union {
        md_state md;
        sha1_state sha1;
        sha256_state sha256;
        sha512_state sha512;
    } state;
    int type;
};
