#include "video/recording/h264_rbsp.h"

namespace {

// Bits up to (not counting) the stop bit in the last non-zero byte.
size_t PayloadBits(const byte* p, size_t n)
{
    while (n && p[n - 1] == 0) n--;
    if (!n) return 0;
    unsigned trailing = 0;
    while (!(p[n - 1] >> trailing & 1)) trailing++;
    return n * 8 - trailing - 1;
}

}  // namespace

H264Rbsp::H264Rbsp(const byte* nal, size_t len)
{
    size_t n = 0;
    size_t i = 1;
    unsigned zeros = 0;
    for (; i < len && n < kCapacity; i++) {
        if (zeros >= 2 && nal[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = nal[i] == 0 ? zeros + 1 : 0;
        bytes[n++] = nal[i];
    }
    // A unit cut at the capacity has its stop bit out of view: every kept bit counts.
    bits = i < len ? n * 8 : PayloadBits(bytes, n);
}

bool H264Rbsp::Bits(unsigned n, u32* v)
{
    *v = 0;
    if (failed || n > 32 || n > bits - pos) return Fail();
    u32 r = 0;
    for (unsigned k = 0; k < n; k++, pos++) r = r << 1 | (bytes[pos / 8] >> (7 - pos % 8) & 1);
    *v = r;
    return true;
}

bool H264Rbsp::Flag(bool* v)
{
    u32 b = 0;
    bool ok = Bits(1, &b);
    *v = b != 0;
    return ok;
}

bool H264Rbsp::Ue(u32* v)
{
    *v = 0;
    unsigned zeros = 0;
    for (;;) {
        u32 b = 0;
        if (!Bits(1, &b)) return false;
        if (b) break;
        if (++zeros > 31) return Fail();
    }
    u32 rest = 0;
    if (!Bits(zeros, &rest)) return false;
    *v = (u32)((1ull << zeros) - 1 + rest);
    return true;
}

bool H264Rbsp::Se(i32* v)
{
    u32 k = 0;
    bool ok = Ue(&k);
    *v = k & 1 ? (i32)((k >> 1) + 1) : -(i32)(k >> 1);
    return ok;
}
