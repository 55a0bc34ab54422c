// STUN and TURN messages arrive from any peer and server. The first byte picks the reader and
// its options; the rest is the message, in a buffer of exactly its size. Modes 8 to 11 build a
// message from the rest instead (values, names, password, address) and read it back: what the
// reader takes must be what was built.
#include <cstdlib>
#include <cstring>
#include <string>

#include "media/stun/stun.h"
#include "media/stun/stun_wire.h"
#include "media/stun/turn_message.h"

namespace {

const byte kTransaction[16] = {0x21, 0x12, 0xa4, 0x42, 0xb7, 0xe7, 0xa7, 0x01,
                               0xbc, 0x34, 0xd6, 0x86, 0xfa, 0x87, 0xdf, 0xae};

// The build parameters, taken from the input in turn; zeros once it is used up.
class Params {
public:
    Params(const uint8_t* data, size_t size) : data(data), size(size) {}
    u64 Number(int bytes)
    {
        u64 v = 0;
        for (int i = 0; i < bytes; i++) v = v << 8 | (at < size ? data[at++] : 0);
        return v;
    }
    // n bytes at out, copied whole: a byte-by-byte loop of Number(1) made GCC 12 see a write
    // past the array where there is none.
    void Bytes(byte* out, size_t n)
    {
        size_t take = n < size - at ? n : size - at;
        if (take) memcpy(out, data + at, take);
        memset(out + take, 0, n - take);
        at += take;
    }
    // Up to a zero byte or max bytes.
    std::string Text(size_t max)
    {
        std::string s;
        while (at < size && data[at] && s.size() < max) s += (char)data[at++];
        if (at < size && !data[at]) at++;
        return s;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

// Builds one message and reads it back; aborts on any difference.
void BuildAndRead(int kind, bool legacy, const uint8_t* data, size_t size)
{
    Params p(data, size);
    byte transaction[16] = {0x21, 0x12, 0xa4, 0x42};  // the magic cookie
    p.Bytes(transaction + 4, 12);
    int len = 0;
    byte* m = nullptr;
    byte t[16];
    if (kind == 0) {
        u32 priority = (u32)p.Number(4);
        u64 tie = p.Number(8);
        int flags = (int)p.Number(1);
        bool controlling = flags & 1, nominate = flags & 2;
        std::string local = p.Text(64), remote = p.Text(64), password = p.Text(128);
        m = StunBuildCheckRequest(transaction, local.c_str(), remote.c_str(), password.c_str(), priority, controlling, tie,
                                  nominate, legacy, &len);
        for (bool tolerant : {legacy, true}) {
            u32 prio = 0, version = 0;
            bool peerControlling = false, use = false;
            u64 tieBreaker = 0;
            int r = StunReadRequest(m, len, remote.c_str(), local.c_str(), password.c_str(), t, &prio, &peerControlling,
                                    &tieBreaker, &use, tolerant, &version);
            if (r != 0 || memcmp(t, transaction, 16) != 0 || prio != priority || use != nominate) abort();
            if (!nominate && (peerControlling != controlling || tieBreaker != tie)) abort();
        }
    }
    else if (kind == 1) {
        byte addr[16];
        p.Bytes(addr, sizeof(addr));
        if (p.Number(1) & 1) {
            memset(addr, 0, 10);
            addr[10] = addr[11] = 0xff;
        }
        u16 port = (u16)p.Number(2);
        int flags = (int)p.Number(1);
        std::string password = p.Text(128), usr1 = p.Text(64), usr2 = p.Text(64);
        m = StunBuildCheckResponse(transaction, flags & 1 ? password.c_str() : nullptr, addr, port, legacy,
                                   flags & 2 ? usr1.c_str() : nullptr, flags & 2 ? usr2.c_str() : nullptr, &len);
        bool usable = !StunIsNullAddress(addr) && port != 0;
        for (bool tolerant : {legacy, true}) {
            byte got[16];
            u16 gotPort = 0;
            bool ok = IceStun::readResponse(m, len, flags & 1 ? password.c_str() : nullptr, transaction, got, &gotPort,
                                            tolerant);
            if (ok != usable || (ok && (memcmp(got, addr, 16) != 0 || gotPort != port))) abort();
        }
    }
    else if (kind == 2) {
        int code = (int)p.Number(2);
        int flags = (int)p.Number(1);
        std::string password = p.Text(128);
        m = StunBuildErrorResponse(transaction, code, flags & 1 ? password.c_str() : nullptr, legacy, &len);
        for (bool tolerant : {legacy, true}) {
            int got = -1;
            if (!StunReadErrorResponse(m, len, transaction, flags & 1 ? password.c_str() : nullptr, &got, tolerant) ||
                got != code)
                abort();
        }
    }
    else {
        m = StunBuildBindingRequest(transaction, &len);
        if (!StunIsBindingMessage(m, len) || (m[0] << 8 | m[1]) != STUN_BINDING_REQUEST) abort();
    }
    if (!StunIsBindingMessage(m, len) || len % 4 != 0) abort();
    free(m);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    int mode = data[0];
    if ((mode & 0x0F) >= 8 && (mode & 0x0F) <= 11) {
        BuildAndRead((mode & 0x0F) - 8, mode & 0x10, data + 1, size - 1);
        return 0;
    }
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
