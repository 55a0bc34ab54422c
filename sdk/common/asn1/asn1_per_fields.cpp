#include "sdk/common/asn1/asn1_per.h"

namespace {

constexpr u32 kMaxLength = 16383;  // longer ones are fragmented in X.691

unsigned BytesFor(u32 v)
{
    return v >> 24 ? 4 : v >> 16 ? 3 : v >> 8 ? 2 : 1;
}

bool ReadBytesBe(BitReader& r, unsigned n, u32* v)
{
    *v = 0;
    for (unsigned i = 0; i < n; i++) {
        u32 b = 0;
        if (!r.ReadBits(8, &b)) return false;
        *v = *v << 8 | b;
    }
    return true;
}

bool WriteBytesBe(BitWriter& w, unsigned n, u32 v)
{
    for (unsigned i = n; i-- > 0;) w.WriteBits((v >> (8 * i)) & 0xFF, 8);
    return !w.Failed();
}

}  // namespace

bool asn1_per_read_length(BitReader& r, unsigned w, u32* v)
{
    *v = 0;
    if (w >= 1 && w <= 8) return r.ReadBits(w, v);
    if (w == 9) return r.Align() && r.ReadBits(8, v);
    if (w == 16) return r.Align() && r.ReadBits(16, v);
    if (w == 0) {
        u32 b = 0;
        if (!r.Align() || !r.ReadBits(8, &b)) return false;
        if (!(b & 0x80)) {
            *v = b;
            return true;
        }
        if (b & 0x40) return r.Fail();  // a fragment count
        u32 lo = 0;
        if (!r.ReadBits(8, &lo)) return false;
        *v = (b & 0x3F) << 8 | lo;
        return true;
    }
    u32 n = 0;
    return r.ReadBits(2, &n) && r.Align() && ReadBytesBe(r, n + 1, v);
}

bool asn1_per_write_length(BitWriter& w, unsigned width, u32 v)
{
    if (width >= 1 && width <= 8) return w.WriteBits(v, width);
    if (width == 9) return w.Align() && w.WriteBits(v, 8);
    if (width == 16) return w.Align() && w.WriteBits(v, 16);
    if (width == 0) {
        if (v > kMaxLength) return w.Fail();
        if (!w.Align()) return false;
        return v < 128 ? w.WriteBits(v, 8) : w.WriteBits(0x8000 | v, 16);
    }
    unsigned n = BytesFor(v);
    return w.WriteBits(n - 1, 2) && w.Align() && WriteBytesBe(w, n, v);
}

bool asn1_per_read_number(BitReader& r, unsigned width, u32* v)
{
    *v = 0;
    if (width >= 1 && width <= 8) return r.ReadBits(width, v);
    if (width >= 9 && width <= 16) return r.Align() && r.ReadBits(16, v);
    if (width == 0) {
        u32 n = 0;
        if (!r.Align() || !r.ReadBits(8, &n)) return false;
        if (n < 1 || n > 4) return r.Fail();
        return ReadBytesBe(r, n, v);
    }
    u32 n = 0;
    return r.ReadBits(2, &n) && r.Align() && ReadBytesBe(r, n + 1, v);
}

bool asn1_per_write_number(BitWriter& w, unsigned width, u32 v)
{
    if (width >= 1 && width <= 8) return w.WriteBits(v, width);
    if (width >= 9 && width <= 16) return (v >> width == 0) ? w.Align() && w.WriteBits(v, 16) : w.Fail();
    if (width == 0) return w.Align() && w.WriteBits(BytesFor(v), 8) && WriteBytesBe(w, BytesFor(v), v);
    if (width < 32 && v >> width) return w.Fail();
    unsigned n = BytesFor(v);
    return w.WriteBits(n - 1, 2) && w.Align() && WriteBytesBe(w, n, v);
}
