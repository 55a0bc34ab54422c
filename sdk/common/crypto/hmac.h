#pragma once
// Keyed HMAC (RFC 2104) over any digest of `hash`. A plain value object without heap memory;
// it must be initialised with its key again for every message.
#include <cstddef>

#include "sdk/common/base/types.h"
#include "sdk/common/crypto/hash.h"

class hmac {
public:
    hmac();

    // Type 0 makes the object inactive.
    void init(int type, const void* key, size_t len);
    void update(const void* data, size_t len);
    // Writes the full digest of the type; an inactive object leaves out untouched.
    void final(byte* out);

private:
    byte outerPad[128];
    hash inner;
    int type;
};
