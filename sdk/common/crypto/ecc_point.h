#pragma once
// Points of P-256: scalar multiplication by a co-Z Montgomery ladder over a scalar of fixed
// length (the chosen protection against timing differences), and the joint multiplication
// u1 x G + u2 x Q of signature verification.
#include "sdk/common/crypto/ecc_num.h"

struct EccPoint {
    ecc_word x[ECC_WORDS];
    ecc_word y[ECC_WORDS];
};

// Jacobian doubling for a = -3: (x, y, z) becomes 2(x, y, z).
void ecc_p256_double_jacobian(ecc_word* x, ecc_word* y, ecc_word* z);
// x^3 - 3x + b.
void ecc_p256_x_side(ecc_word* r, const ecc_word* x);
bool ecc_point_on_curve(const EccPoint& p);

// r = k x p for 0 < k < n; initialZ is the starting projective Z (1, or random below p).
// Returns false when the result is the point at infinity.
bool ecc_point_mult(EccPoint* r, const EccPoint& p, const ecc_word* k, const ecc_word* initialZ);
// Affine x of u1 x G + u2 x q; false at infinity.
bool ecc_point_joint_mult_x(ecc_word* x, const ecc_word* u1, const ecc_word* u2, const EccPoint& q);

extern const EccPoint ecc_p256_g;
extern const ecc_word ecc_p256_b[ECC_WORDS];
