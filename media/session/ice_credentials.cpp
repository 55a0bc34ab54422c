#include "media/session/ice_credentials.h"

#include <cstdlib>

#include "sdk/common/base/types.h"
#include "sdk/common/crypto/random.h"

namespace {

// "Q" and "q" twice each, so that six bits pick a place.
const char alphabet[] = "ABCDEFGHIJKLMNOPQQRSTUVWXYZabcdefghijklmnopqqrstuvwxyz0123456789";
static_assert(sizeof(alphabet) - 1 == 64, "six bits pick a place");

}  // namespace

char* RandomIceString(int len)
{
    if (len < 0) len = 0;
    char* out = (char*)malloc((size_t)len + 1);
    byte bits[64];
    for (int done = 0; done < len;) {
        int n = len - done < (int)sizeof(bits) ? len - done : (int)sizeof(bits);
        random_bytes(bits, (unsigned)n);
        for (int i = 0; i < n; i++) out[done + i] = alphabet[bits[i] & 0x3f];
        done += n;
    }
    out[len] = 0;
    return out;
}
