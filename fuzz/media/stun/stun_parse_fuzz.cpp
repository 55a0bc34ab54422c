// STUN and TURN messages arrive from any peer and server. The first byte picks the reader and
// its options; the rest is the message, in a buffer of exactly its size.
#include <cstdlib>
#include <cstring>

#include "media/stun/stun.h"
#include "media/stun/turn_message.h"

namespace {

const byte kTransaction[16] = {0x21, 0x12, 0xa4, 0x42, 0xb7, 0xe7, 0xa7, 0x01,
                               0xbc, 0x34, 0xd6, 0x86, 0xfa, 0x87, 0xdf, 0xae};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    int mode = data[0];
    bool tolerant = mode & 0x10;
    const char* password = mode & 0x20 ? "VOkJxbRl1RmTxUk/WvJxBt" : nullptr;
    int len = (int)size - 1;
    byte* m = (byte*)malloc(len ? (size_t)len : 1);
    memcpy(m, data + 1, (size_t)len);

    byte t[16], addr[16], token[8], alt[16], mapped[16];
    u32 prio = 0, version = 0, flags = 0, lifetime = 0;
    bool controlling, use;
    u64 tie;
    u16 port = 0, rp = 0, mp = 0, ap = 0, channel = 0;
    int code = 0;
    char* realm = nullptr;
    char* nonce = nullptr;
    switch (mode & 0x0F) {
    case 0:
        StunIsBindingMessage(m, len);
        break;
    case 1:
        StunReadRequest(m, len, "evtj", "h6vY", password ? password : "", t, &prio, &controlling, &tie, &use, tolerant,
                        &version);
        break;
    case 2:
        IceStun::readResponse(m, len, password, kTransaction, addr, &port, tolerant);
        break;
    case 3:
        StunReadErrorResponse(m, len, kTransaction, password, &code, tolerant);
        break;
    case 4:
        TurnReadAllocateResponse(m, len, "user", password, kTransaction, &realm, &nonce, &flags, &code, &lifetime, addr,
                                 &rp, mapped, &mp, token, alt, &ap);
        break;
    case 5:
        TurnReadRefreshResponse(m, len, "user", password, kTransaction, &realm, &nonce, &flags, &code, &lifetime);
        break;
    case 6:
        TurnReadChannelBindResponse(m, len, "user", password, kTransaction, &realm, &nonce, &channel, &flags, &code);
        break;
    default:
        if (len >= 2) {
            StunMessageClassName(m);
            TurnMessageName(m);
        }
        break;
    }
    free(realm);
    free(nonce);
    free(m);
    return 0;
}
