// Received SRTP and SRTCP packets are outside input. Each input is unprotected as RTP and as
// RTCP in buffers of exactly its size; then it is protected as a payload and must come back.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "media/srtp/srtp.h"

namespace {

const byte kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const byte kSalt[14] = {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33};

byte* copy(const uint8_t* data, size_t size)
{
    byte* p = (byte*)malloc(size ? size : 1);
    memcpy(p, data, size);
    return p;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ISrtpSession* rx80 = ISrtpSession::Create(kKey, kSalt, nullptr);
    static ISrtpSession* rx32 = ISrtpSession::Create(kKey, kSalt, "SRTP_AES128_CM_SHA1_32");
    for (ISrtpSession* rx : {rx80, rx32}) {
        byte* p = copy(data, size);
        int n = rx->UnprotectRtp(p, (int)size);
        if (n < 0 || n > (int)size) abort();
        free(p);
        p = copy(data, size);
        n = rx->UnprotectRtcp(p, (int)size);
        if (n < 0 || n > (int)size) abort();
        free(p);
    }

    // Round trip with the input's first 12 bytes as header (version bits and counts cleared).
    if (size >= 12) {
        byte header[12];
        memcpy(header, data, 12);
        header[0] = 0x80;
        ISrtpSession* tx = ISrtpSession::Create(kKey, kSalt, nullptr);
        ISrtpSession* rx = ISrtpSession::Create(kKey, kSalt, nullptr);
        int len = 0;
        byte* s = tx->ProtectRtp(header, 12, data + 12, (int)size - 12, &len);
        if (rx->UnprotectRtp(s, len) != (int)size || memcmp(s + 12, data + 12, size - 12) != 0) abort();
        free(s);
        s = tx->ProtectRtcp(data, (int)size, &len);
        if (rx->UnprotectRtcp(s, len) != (int)size || memcmp(s, data, size) != 0) abort();
        free(s);
        delete tx;
        delete rx;
    }
    return 0;
}
