#include "sdk/common/crypto/random.h"

#include <cerrno>
#include <sys/random.h>

#include "sdk/common/log/debug_assert.h"

void random_bytes(byte* out, unsigned len)
{
    // getrandom may return early on a signal for large requests; keep going until filled.
    while (len > 0) {
        ssize_t n = getrandom(out, len, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Never hand out predictable values in place of secure ones.
            ASSERT("getrandom failed");
        }
        out += n;
        len -= (unsigned)n;
    }
}

int random_number()
{
    u32 r;
    random_bytes((byte*)&r, sizeof(r));
    return (int)(r & 0x7FFFFFFF);
}

void random_string(char* out, int len, bool plusSlash)
{
    static const char plain[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!_";
    static const char withPlusSlash[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+/";
    const char* alphabet = plusSlash ? withPlusSlash : plain;
    for (int i = 0; i < len; i += 4) {
        int r = random_number();
        for (int k = 0; k < 4 && i + k < len; k++) {
            out[i + k] = alphabet[(r >> (24 - 8 * k)) & 0x3F];
        }
    }
}
