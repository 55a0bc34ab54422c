#include "sdk/common/crypto/ecc_num.h"

typedef unsigned __int128 ecc_dword;

const ecc_word ecc_p256_p[ECC_WORDS] = {0xFFFFFFFFFFFFFFFFull, 0x00000000FFFFFFFFull, 0x0000000000000000ull,
                                        0xFFFFFFFF00000001ull};
const ecc_word ecc_p256_n[ECC_WORDS] = {0xF3B9CAC2FC632551ull, 0xBCE6FAADA7179E84ull, 0xFFFFFFFFFFFFFFFFull,
                                        0xFFFFFFFF00000000ull};

void ecc_num_clear(ecc_word* a)
{
    for (int i = 0; i < ECC_WORDS; i++) a[i] = 0;
}

void ecc_num_set(ecc_word* r, const ecc_word* a)
{
    for (int i = 0; i < ECC_WORDS; i++) r[i] = a[i];
}

bool ecc_num_is_zero(const ecc_word* a)
{
    ecc_word bits = 0;
    for (int i = 0; i < ECC_WORDS; i++) bits |= a[i];
    return bits == 0;
}

int ecc_num_cmp(const ecc_word* a, const ecc_word* b)
{
    for (int i = ECC_WORDS - 1; i >= 0; i--) {
        if (a[i] > b[i]) return 1;
        if (a[i] < b[i]) return -1;
    }
    return 0;
}

bool ecc_num_equal(const ecc_word* a, const ecc_word* b)
{
    ecc_word diff = 0;
    for (int i = 0; i < ECC_WORDS; i++) diff |= a[i] ^ b[i];
    return diff == 0;
}

ecc_word ecc_num_add(ecc_word* r, const ecc_word* a, const ecc_word* b)
{
    ecc_word carry = 0;
    for (int i = 0; i < ECC_WORDS; i++) {
        ecc_dword s = (ecc_dword)a[i] + b[i] + carry;
        r[i] = (ecc_word)s;
        carry = (ecc_word)(s >> 64);
    }
    return carry;
}

ecc_word ecc_num_sub(ecc_word* r, const ecc_word* a, const ecc_word* b)
{
    ecc_word borrow = 0;
    for (int i = 0; i < ECC_WORDS; i++) {
        ecc_dword d = (ecc_dword)a[i] - b[i] - borrow;
        r[i] = (ecc_word)d;
        borrow = (ecc_word)(d >> 64) & 1;
    }
    return borrow;
}

void ecc_num_mul(ecc_word* r, const ecc_word* a, const ecc_word* b)
{
    ecc_word t[2 * ECC_WORDS] = {};
    for (int i = 0; i < ECC_WORDS; i++) {
        ecc_word carry = 0;
        for (int j = 0; j < ECC_WORDS; j++) {
            ecc_dword s = (ecc_dword)a[j] * b[i] + t[i + j] + carry;
            t[i + j] = (ecc_word)s;
            carry = (ecc_word)(s >> 64);
        }
        t[i + ECC_WORDS] = carry;
    }
    for (int i = 0; i < 2 * ECC_WORDS; i++) r[i] = t[i];
}

unsigned ecc_num_bits(const ecc_word* a)
{
    for (int i = ECC_WORDS - 1; i >= 0; i--) {
        if (a[i]) return (unsigned)(i * 64 + 64 - __builtin_clzll(a[i]));
    }
    return 0;
}

bool ecc_num_bit(const ecc_word* a, unsigned bit)
{
    return (a[bit / 64] >> (bit % 64)) & 1;
}

void ecc_num_from_bytes(ecc_word* r, const byte* in)
{
    for (int i = 0; i < ECC_WORDS; i++) {
        ecc_word w = 0;
        for (int j = 0; j < 8; j++) w = (w << 8) | in[(ECC_WORDS - 1 - i) * 8 + j];
        r[i] = w;
    }
}

void ecc_num_to_bytes(byte* out, const ecc_word* a)
{
    for (int i = 0; i < ECC_WORDS; i++) {
        for (int j = 0; j < 8; j++) out[(ECC_WORDS - 1 - i) * 8 + j] = (byte)(a[i] >> (56 - 8 * j));
    }
}

namespace {

// r = a + b or a - b taken back into 0..m-1 (inputs below m).
void mod_add(ecc_word* r, const ecc_word* a, const ecc_word* b, const ecc_word* m)
{
    ecc_word t[ECC_WORDS];
    ecc_word carry = ecc_num_add(r, a, b);
    ecc_word borrow = ecc_num_sub(t, r, m);
    // Keep the difference when the sum overflowed or reached m.
    ecc_word keep = (ecc_word)0 - (carry | (borrow ^ 1));
    for (int i = 0; i < ECC_WORDS; i++) r[i] = (t[i] & keep) | (r[i] & ~keep);
}

void mod_sub(ecc_word* r, const ecc_word* a, const ecc_word* b, const ecc_word* m)
{
    ecc_word t[ECC_WORDS];
    ecc_word borrow = ecc_num_sub(r, a, b);
    ecc_num_add(t, r, m);
    ecc_word keep = (ecc_word)0 - borrow;
    for (int i = 0; i < ECC_WORDS; i++) r[i] = (t[i] & keep) | (r[i] & ~keep);
}

} // namespace

void ecc_fp_add(ecc_word* r, const ecc_word* a, const ecc_word* b)
{
    mod_add(r, a, b, ecc_p256_p);
}

void ecc_fp_sub(ecc_word* r, const ecc_word* a, const ecc_word* b)
{
    mod_sub(r, a, b, ecc_p256_p);
}

namespace {

// Carries eight signed 32-bit sums into eight halves; returns the carry out of the top.
i64 fold(const i64* acc, u32* half)
{
    i64 carry = 0;
    for (int i = 0; i < 8; i++) {
        i64 v = acc[i] + carry;
        half[i] = (u32)v;
        carry = (v - (i64)half[i]) >> 32;
    }
    return carry;
}

} // namespace

void ecc_fp_reduce(ecc_word* r, const ecc_word* product)
{
    // The 32-bit halves c0..c15 of the product; p = 2^256 - 2^224 + 2^192 + 2^96 - 1 lets every
    // half above 2^256 fold back into the low eight as a fixed sum (FIPS 186-4, D.2.3).
    i64 c[16];
    for (int i = 0; i < 8; i++) {
        c[2 * i] = (i64)(product[i] & 0xFFFFFFFF);
        c[2 * i + 1] = (i64)(product[i] >> 32);
    }
    i64 acc[8];
    acc[0] = c[0] + c[8] + c[9] - c[11] - c[12] - c[13] - c[14];
    acc[1] = c[1] + c[9] + c[10] - c[12] - c[13] - c[14] - c[15];
    acc[2] = c[2] + c[10] + c[11] - c[13] - c[14] - c[15];
    acc[3] = c[3] + 2 * c[11] + 2 * c[12] + c[13] - c[15] - c[8] - c[9];
    acc[4] = c[4] + 2 * c[12] + 2 * c[13] + c[14] - c[9] - c[10];
    acc[5] = c[5] + 2 * c[13] + 2 * c[14] + c[15] - c[10] - c[11];
    acc[6] = c[6] + 3 * c[14] + 2 * c[15] + c[13] - c[8] - c[9];
    acc[7] = c[7] + 3 * c[15] + c[8] - c[10] - c[11] - c[12] - c[13];
    // Two folds: the carry out of the first (-4..7 times 2^256) goes back in through
    // 2^256 = 2^224 - 2^192 - 2^96 + 1 (mod p), which leaves a carry of -1, 0 or 1; one masked
    // correction for it and one for a result at or above p, so no branch depends on the value.
    u32 half[8];
    i64 carry = fold(acc, half);
    i64 again[8] = {(i64)half[0] + carry, half[1], half[2], (i64)half[3] - carry,
                    half[4], half[5], (i64)half[6] - carry, (i64)half[7] + carry};
    carry = fold(again, half);
    for (int i = 0; i < ECC_WORDS; i++) r[i] = (ecc_word)half[2 * i] | ((ecc_word)half[2 * i + 1] << 32);
    ecc_word down[ECC_WORDS], up[ECC_WORDS];
    ecc_num_sub(down, r, ecc_p256_p);
    ecc_num_add(up, r, ecc_p256_p);
    ecc_word takeDown = (ecc_word)0 - (ecc_word)(carry > 0);
    ecc_word takeUp = (ecc_word)0 - (ecc_word)(carry < 0);
    for (int w = 0; w < ECC_WORDS; w++) r[w] = (down[w] & takeDown) | (up[w] & takeUp) | (r[w] & ~(takeDown | takeUp));
    ecc_word borrow = ecc_num_sub(down, r, ecc_p256_p);
    ecc_word keep = (ecc_word)0 - (borrow ^ 1);
    for (int w = 0; w < ECC_WORDS; w++) r[w] = (down[w] & keep) | (r[w] & ~keep);
}

void ecc_fp_mul(ecc_word* r, const ecc_word* a, const ecc_word* b)
{
    ecc_word product[2 * ECC_WORDS];
    ecc_num_mul(product, a, b);
    ecc_fp_reduce(r, product);
}

void ecc_fp_sqr(ecc_word* r, const ecc_word* a)
{
    ecc_fp_mul(r, a, a);
}

void ecc_fp_inv(ecc_word* r, const ecc_word* a)
{
    // a^(p-2): the exponent's bits are public, so a plain square-and-multiply is fine.
    static const ecc_word e[ECC_WORDS] = {0xFFFFFFFFFFFFFFFDull, 0x00000000FFFFFFFFull, 0, 0xFFFFFFFF00000001ull};
    ecc_word x[ECC_WORDS] = {1, 0, 0, 0};
    for (int bit = 255; bit >= 0; bit--) {
        ecc_fp_sqr(x, x);
        if (ecc_num_bit(e, (unsigned)bit)) ecc_fp_mul(x, x, a);
    }
    ecc_num_set(r, x);
}

namespace {

struct Montgomery {
    ecc_word n0inv; // -n^-1 mod 2^64
    ecc_word r2[ECC_WORDS]; // 2^512 mod n

    Montgomery()
    {
        ecc_word inv = 1;
        for (int i = 0; i < 7; i++) inv *= 2 - ecc_p256_n[0] * inv;
        n0inv = (ecc_word)0 - inv;
        ecc_word x[ECC_WORDS] = {1, 0, 0, 0};
        for (int i = 0; i < 512; i++) mod_add(x, x, x, ecc_p256_n);
        ecc_num_set(r2, x);
    }
};

const Montgomery& montgomery()
{
    static const Montgomery m;
    return m;
}

// a * b / 2^256 mod n.
void mont_mul(ecc_word* r, const ecc_word* a, const ecc_word* b)
{
    const Montgomery& m = montgomery();
    ecc_word t[ECC_WORDS + 2] = {};
    for (int i = 0; i < ECC_WORDS; i++) {
        ecc_word carry = 0;
        for (int j = 0; j < ECC_WORDS; j++) {
            ecc_dword s = (ecc_dword)a[j] * b[i] + t[j] + carry;
            t[j] = (ecc_word)s;
            carry = (ecc_word)(s >> 64);
        }
        ecc_dword s = (ecc_dword)t[ECC_WORDS] + carry;
        t[ECC_WORDS] = (ecc_word)s;
        t[ECC_WORDS + 1] = (ecc_word)(s >> 64);
        ecc_word q = t[0] * m.n0inv;
        s = (ecc_dword)q * ecc_p256_n[0] + t[0];
        carry = (ecc_word)(s >> 64);
        for (int j = 1; j < ECC_WORDS; j++) {
            s = (ecc_dword)q * ecc_p256_n[j] + t[j] + carry;
            t[j - 1] = (ecc_word)s;
            carry = (ecc_word)(s >> 64);
        }
        s = (ecc_dword)t[ECC_WORDS] + carry;
        t[ECC_WORDS - 1] = (ecc_word)s;
        t[ECC_WORDS] = t[ECC_WORDS + 1] + (ecc_word)(s >> 64);
    }
    ecc_word d[ECC_WORDS];
    ecc_word borrow = ecc_num_sub(d, t, ecc_p256_n);
    ecc_word keep = (ecc_word)0 - (t[ECC_WORDS] | (borrow ^ 1));
    for (int i = 0; i < ECC_WORDS; i++) r[i] = (d[i] & keep) | (t[i] & ~keep);
}

} // namespace

void ecc_fn_add(ecc_word* r, const ecc_word* a, const ecc_word* b)
{
    mod_add(r, a, b, ecc_p256_n);
}

void ecc_fn_mul(ecc_word* r, const ecc_word* a, const ecc_word* b)
{
    ecc_word t[ECC_WORDS];
    mont_mul(t, a, b);
    mont_mul(r, t, montgomery().r2);
}

void ecc_fn_inv(ecc_word* r, const ecc_word* a)
{
    // a^(n-2) in Montgomery form.
    ecc_word e[ECC_WORDS];
    static const ecc_word two[ECC_WORDS] = {2, 0, 0, 0};
    ecc_num_sub(e, ecc_p256_n, two);
    const ecc_word one[ECC_WORDS] = {1, 0, 0, 0};
    ecc_word am[ECC_WORDS], x[ECC_WORDS];
    mont_mul(am, a, montgomery().r2);
    mont_mul(x, one, montgomery().r2);
    for (int bit = 255; bit >= 0; bit--) {
        mont_mul(x, x, x);
        if (ecc_num_bit(e, (unsigned)bit)) mont_mul(x, x, am);
    }
    mont_mul(r, x, one);
}
