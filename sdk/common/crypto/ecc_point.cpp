#include "sdk/common/crypto/ecc_point.h"

const EccPoint ecc_p256_g = {
    {0xF4A13945D898C296ull, 0x77037D812DEB33A0ull, 0xF8BCE6E563A440F2ull, 0x6B17D1F2E12C4247ull},
    {0xCBB6406837BF51F5ull, 0x2BCE33576B315ECEull, 0x8EE7EB4A7C0F9E16ull, 0x4FE342E2FE1A7F9Bull},
};
const ecc_word ecc_p256_b[ECC_WORDS] = {0x3BCE3C3E27D2604Bull, 0x651D06B0CC53B0F6ull, 0xB3EBBD55769886BCull,
                                        0x5AC635D8AA3A93E7ull};

void ecc_p256_double_jacobian(ecc_word* x, ecc_word* y, ecc_word* z)
{
    if (ecc_num_is_zero(z)) return;
    ecc_word delta[ECC_WORDS], gamma[ECC_WORDS], beta[ECC_WORDS], alpha[ECC_WORDS], t[ECC_WORDS],
        u[ECC_WORDS];
    ecc_fp_sqr(delta, z);
    ecc_fp_sqr(gamma, y);
    ecc_fp_mul(beta, x, gamma);
    // alpha = 3 (x - delta)(x + delta)
    ecc_fp_sub(t, x, delta);
    ecc_fp_add(u, x, delta);
    ecc_fp_mul(alpha, t, u);
    ecc_fp_add(t, alpha, alpha);
    ecc_fp_add(alpha, t, alpha);
    // z3 = (y + z)^2 - gamma - delta
    ecc_fp_add(t, y, z);
    ecc_fp_sqr(t, t);
    ecc_fp_sub(t, t, gamma);
    ecc_fp_sub(z, t, delta);
    // x3 = alpha^2 - 8 beta
    ecc_fp_add(beta, beta, beta);
    ecc_fp_add(beta, beta, beta); // 4 beta
    ecc_fp_sqr(t, alpha);
    ecc_fp_sub(t, t, beta);
    ecc_fp_sub(x, t, beta);
    // y3 = alpha (4 beta - x3) - 8 gamma^2
    ecc_fp_sub(t, beta, x);
    ecc_fp_mul(t, alpha, t);
    ecc_fp_sqr(u, gamma);
    ecc_fp_add(u, u, u);
    ecc_fp_add(u, u, u);
    ecc_fp_add(u, u, u);
    ecc_fp_sub(y, t, u);
}

void ecc_p256_x_side(ecc_word* r, const ecc_word* x)
{
    ecc_word t[ECC_WORDS];
    ecc_fp_sqr(t, x);
    ecc_fp_mul(t, t, x);
    ecc_fp_sub(t, t, x);
    ecc_fp_sub(t, t, x);
    ecc_fp_sub(t, t, x);
    ecc_fp_add(r, t, ecc_p256_b);
}

bool ecc_point_on_curve(const EccPoint& p)
{
    if (ecc_num_cmp(p.x, ecc_p256_p) >= 0 || ecc_num_cmp(p.y, ecc_p256_p) >= 0) return false;
    ecc_word l[ECC_WORDS], r[ECC_WORDS];
    ecc_fp_sqr(l, p.y);
    ecc_p256_x_side(r, p.x);
    return ecc_num_equal(l, r);
}

namespace {

// Two points with one shared Z: the co-Z ladder keeps R0 and R1 so, with Z kept apart.
struct CoZ {
    ecc_word x[2][ECC_WORDS];
    ecc_word y[2][ECC_WORDS];
    ecc_word z[ECC_WORDS];
};

// Exchanges the two points when swap is 1, by mask.
void coz_swap(CoZ* s, ecc_word swap)
{
    ecc_word mask = (ecc_word)0 - swap;
    for (int i = 0; i < ECC_WORDS; i++) {
        ecc_word dx = (s->x[0][i] ^ s->x[1][i]) & mask;
        ecc_word dy = (s->y[0][i] ^ s->y[1][i]) & mask;
        s->x[0][i] ^= dx;
        s->x[1][i] ^= dx;
        s->y[0][i] ^= dy;
        s->y[1][i] ^= dy;
    }
}

// (p, q) becomes (p + q, p) with one new shared Z.
void coz_add(ecc_word* x1, ecc_word* y1, ecc_word* x2, ecc_word* y2, ecc_word* z)
{
    ecc_word d[ECC_WORDS], a[ECC_WORDS], b[ECC_WORDS], c[ECC_WORDS], e[ECC_WORDS], t[ECC_WORDS];
    ecc_fp_sub(d, x2, x1);
    ecc_fp_mul(z, z, d);
    ecc_fp_sqr(a, d);
    ecc_fp_mul(b, x1, a);
    ecc_fp_mul(c, x2, a);
    ecc_fp_sub(d, y2, y1);
    ecc_fp_sub(t, c, b);
    ecc_fp_mul(e, y1, t); // new y of p
    // x3 = (y2 - y1)^2 - b - c
    ecc_fp_sqr(t, d);
    ecc_fp_sub(t, t, b);
    ecc_fp_sub(x2, t, c);
    // y3 = (y2 - y1)(b - x3) - e
    ecc_fp_sub(t, b, x2);
    ecc_fp_mul(t, d, t);
    ecc_fp_sub(y2, t, e);
    ecc_num_set(x1, b);
    ecc_num_set(y1, e);
}

// (p, q) becomes (p - q, p + q) with one new shared Z: x1/y1 take the difference, x2/y2 the sum.
void coz_add_conjugate(ecc_word* x1, ecc_word* y1, ecc_word* x2, ecc_word* y2, ecc_word* z)
{
    ecc_word d[ECC_WORDS], a[ECC_WORDS], b[ECC_WORDS], c[ECC_WORDS], e[ECC_WORDS], f[ECC_WORDS],
        t[ECC_WORDS], bc[ECC_WORDS];
    ecc_fp_sub(d, x2, x1);
    ecc_fp_mul(z, z, d);
    ecc_fp_sqr(a, d);
    ecc_fp_mul(b, x1, a);
    ecc_fp_mul(c, x2, a);
    ecc_fp_add(bc, b, c);
    ecc_fp_sub(t, c, b);
    ecc_fp_mul(e, y1, t);
    ecc_fp_add(f, y1, y2); // y1 + y2 for the difference
    ecc_fp_sub(d, y2, y1); // y2 - y1 for the sum
    // sum: x = d^2 - (b + c), y = d (b - x) - e
    ecc_word sx[ECC_WORDS], sy[ECC_WORDS];
    ecc_fp_sqr(t, d);
    ecc_fp_sub(sx, t, bc);
    ecc_fp_sub(t, b, sx);
    ecc_fp_mul(t, d, t);
    ecc_fp_sub(sy, t, e);
    // difference: x = f^2 - (b + c), y = f (x - b) - e
    ecc_fp_sqr(t, f);
    ecc_fp_sub(x1, t, bc);
    ecc_fp_sub(t, x1, b);
    ecc_fp_mul(t, f, t);
    ecc_fp_sub(y1, t, e);
    ecc_num_set(x2, sx);
    ecc_num_set(y2, sy);
}

// Jacobian point with z = 0 for the point at infinity; complete addition for the cases that
// the ladder cannot take (verification and scalars whose ladder meets the point at infinity).
struct Jacobian {
    ecc_word x[ECC_WORDS];
    ecc_word y[ECC_WORDS];
    ecc_word z[ECC_WORDS];
};

void jacobian_from_affine(Jacobian* r, const EccPoint& p)
{
    ecc_num_set(r->x, p.x);
    ecc_num_set(r->y, p.y);
    ecc_word one[ECC_WORDS] = {1, 0, 0, 0};
    ecc_num_set(r->z, one);
}

void jacobian_add(Jacobian* r, const Jacobian& q)
{
    if (ecc_num_is_zero(q.z)) return;
    if (ecc_num_is_zero(r->z)) {
        *r = q;
        return;
    }
    ecc_word z1z1[ECC_WORDS], z2z2[ECC_WORDS], u1[ECC_WORDS], u2[ECC_WORDS], s1[ECC_WORDS], s2[ECC_WORDS],
        t[ECC_WORDS];
    ecc_fp_sqr(z1z1, r->z);
    ecc_fp_sqr(z2z2, q.z);
    ecc_fp_mul(u1, r->x, z2z2);
    ecc_fp_mul(u2, q.x, z1z1);
    ecc_fp_mul(t, q.z, z2z2);
    ecc_fp_mul(s1, r->y, t);
    ecc_fp_mul(t, r->z, z1z1);
    ecc_fp_mul(s2, q.y, t);
    ecc_word h[ECC_WORDS], rr[ECC_WORDS];
    ecc_fp_sub(h, u2, u1);
    ecc_fp_sub(rr, s2, s1);
    if (ecc_num_is_zero(h)) {
        if (ecc_num_is_zero(rr)) ecc_p256_double_jacobian(r->x, r->y, r->z);
        else ecc_num_clear(r->z);
        return;
    }
    ecc_word hh[ECC_WORDS], hhh[ECC_WORDS], v[ECC_WORDS];
    ecc_fp_sqr(hh, h);
    ecc_fp_mul(hhh, hh, h);
    ecc_fp_mul(v, u1, hh);
    // x3 = r^2 - h^3 - 2 v; y3 = r (v - x3) - s1 h^3; z3 = z1 z2 h
    ecc_fp_sqr(t, rr);
    ecc_fp_sub(t, t, hhh);
    ecc_fp_sub(t, t, v);
    ecc_fp_sub(r->x, t, v);
    ecc_fp_sub(t, v, r->x);
    ecc_fp_mul(t, rr, t);
    ecc_fp_mul(s1, s1, hhh);
    ecc_fp_sub(r->y, t, s1);
    ecc_fp_mul(t, r->z, q.z);
    ecc_fp_mul(r->z, t, h);
}

bool jacobian_to_affine(EccPoint* r, const Jacobian& p)
{
    if (ecc_num_is_zero(p.z)) return false;
    ecc_word zi[ECC_WORDS], zi2[ECC_WORDS];
    ecc_fp_inv(zi, p.z);
    ecc_fp_sqr(zi2, zi);
    ecc_fp_mul(r->x, p.x, zi2);
    ecc_fp_mul(zi2, zi2, zi);
    ecc_fp_mul(r->y, p.y, zi2);
    return true;
}

// Plain double-and-add; only for the rare scalar whose ladder passes the point at infinity.
bool plain_mult(EccPoint* r, const EccPoint& p, const ecc_word* k)
{
    Jacobian acc = {};
    Jacobian base;
    jacobian_from_affine(&base, p);
    for (int bit = (int)ecc_num_bits(k) - 1; bit >= 0; bit--) {
        ecc_p256_double_jacobian(acc.x, acc.y, acc.z);
        if (ecc_num_bit(k, (unsigned)bit)) jacobian_add(&acc, base);
    }
    return jacobian_to_affine(r, acc);
}

} // namespace

bool ecc_point_mult(EccPoint* r, const EccPoint& p, const ecc_word* k, const ecc_word* initialZ)
{
    // k + n or k + 2n, whichever has bit 256 set: the ladder always runs over 257 bits.
    ecc_word k1[ECC_WORDS], k2[ECC_WORDS];
    ecc_word carry = ecc_num_add(k1, k, ecc_p256_n);
    ecc_num_add(k2, k1, ecc_p256_n);
    ecc_word useFirst = (ecc_word)0 - carry;
    ecc_word scalar[ECC_WORDS];
    for (int i = 0; i < ECC_WORDS; i++) scalar[i] = (k1[i] & useFirst) | (k2[i] & ~useFirst);

    // R0 = p, R1 = 2p with one Z: p taken to the starting Z, then doubled.
    CoZ s;
    ecc_word z2[ECC_WORDS], z3[ECC_WORDS];
    ecc_num_set(s.z, initialZ);
    ecc_fp_sqr(z2, s.z);
    ecc_fp_mul(z3, z2, s.z);
    ecc_fp_mul(s.x[1], p.x, z2);
    ecc_fp_mul(s.y[1], p.y, z3);
    {
        // 2p's doubling scales p by lambda = 2y: p becomes (4 x y^2, 8 y^4) on the new Z.
        ecc_word y2[ECC_WORDS], x0[ECC_WORDS], y0[ECC_WORDS];
        ecc_fp_sqr(y2, s.y[1]);
        ecc_fp_mul(x0, s.x[1], y2);
        ecc_fp_add(x0, x0, x0);
        ecc_fp_add(x0, x0, x0);
        ecc_fp_sqr(y0, y2);
        ecc_fp_add(y0, y0, y0);
        ecc_fp_add(y0, y0, y0);
        ecc_fp_add(y0, y0, y0);
        ecc_p256_double_jacobian(s.x[1], s.y[1], s.z);
        ecc_num_set(s.x[0], x0);
        ecc_num_set(s.y[0], y0);
    }
    // The ladder works on slots 0 and 1 and swaps them by mask where the scalar bit changes, so
    // no branch and no address depends on a secret bit.
    ecc_word inSlot1 = 1; // which of R0 and R1 slot 1 holds
    for (int bit = 255; bit >= 0; bit--) {
        ecc_word b = (scalar[bit / 64] >> (bit % 64)) & 1;
        coz_swap(&s, inSlot1 ^ b);
        inSlot1 = b;
        // Slot 1 takes R1 - R0 = +-p and slot 0 the sum R0 + R1; adding the two puts 2 R1 into
        // slot 1, and the sum stays in slot 0 on the new Z (roles swapped when the bit is 0).
        coz_add_conjugate(s.x[1], s.y[1], s.x[0], s.y[0], s.z);
        coz_add(s.x[0], s.y[0], s.x[1], s.y[1], s.z);
    }
    coz_swap(&s, inSlot1 ^ 1);
    Jacobian out;
    ecc_num_set(out.x, s.x[0]);
    ecc_num_set(out.y, s.y[0]);
    ecc_num_set(out.z, s.z);
    if (!ecc_num_is_zero(out.z)) return jacobian_to_affine(r, out);
    return plain_mult(r, p, k);
}

bool ecc_point_joint_mult_x(ecc_word* x, const ecc_word* u1, const ecc_word* u2, const EccPoint& q)
{
    Jacobian table[4];
    table[0] = {};
    jacobian_from_affine(&table[1], ecc_p256_g);
    jacobian_from_affine(&table[2], q);
    table[3] = table[1];
    jacobian_add(&table[3], table[2]);
    Jacobian acc = {};
    unsigned bits = ecc_num_bits(u1);
    if (ecc_num_bits(u2) > bits) bits = ecc_num_bits(u2);
    for (int bit = (int)bits - 1; bit >= 0; bit--) {
        ecc_p256_double_jacobian(acc.x, acc.y, acc.z);
        int index = (ecc_num_bit(u1, (unsigned)bit) ? 1 : 0) | (ecc_num_bit(u2, (unsigned)bit) ? 2 : 0);
        jacobian_add(&acc, table[index]);
    }
    EccPoint r;
    if (!jacobian_to_affine(&r, acc)) return false;
    ecc_num_set(x, r.x);
    return true;
}
