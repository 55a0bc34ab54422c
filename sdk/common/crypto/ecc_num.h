#pragma once
// 256-bit numbers for the P-256 curve: little-endian arrays of four 64-bit words, with the field
// arithmetic modulo the prime p (fast reduction) and the arithmetic modulo the group order n
// (Montgomery form). Byte interfaces are big-endian.
#include "sdk/common/base/types.h"

#define ECC_WORDS 4
#define ECC_BYTES 32

typedef u64 ecc_word;

// Plain numbers.
void ecc_num_clear(ecc_word* a);
void ecc_num_set(ecc_word* r, const ecc_word* a);
bool ecc_num_is_zero(const ecc_word* a);
// -1, 0 or 1.
int ecc_num_cmp(const ecc_word* a, const ecc_word* b);
bool ecc_num_equal(const ecc_word* a, const ecc_word* b);
// The carry or borrow out of the top word.
ecc_word ecc_num_add(ecc_word* r, const ecc_word* a, const ecc_word* b);
ecc_word ecc_num_sub(ecc_word* r, const ecc_word* a, const ecc_word* b);
// r has 2 * ECC_WORDS words.
void ecc_num_mul(ecc_word* r, const ecc_word* a, const ecc_word* b);
unsigned ecc_num_bits(const ecc_word* a);
bool ecc_num_bit(const ecc_word* a, unsigned bit);
void ecc_num_from_bytes(ecc_word* r, const byte* in);
void ecc_num_to_bytes(byte* out, const ecc_word* a);

// Modulo p; inputs are below p.
void ecc_fp_add(ecc_word* r, const ecc_word* a, const ecc_word* b);
void ecc_fp_sub(ecc_word* r, const ecc_word* a, const ecc_word* b);
void ecc_fp_mul(ecc_word* r, const ecc_word* a, const ecc_word* b);
void ecc_fp_sqr(ecc_word* r, const ecc_word* a);
// Reduces a 512-bit product modulo p.
void ecc_fp_reduce(ecc_word* r, const ecc_word* product);
// a must not be zero.
void ecc_fp_inv(ecc_word* r, const ecc_word* a);

// Modulo n; inputs are below n.
void ecc_fn_add(ecc_word* r, const ecc_word* a, const ecc_word* b);
void ecc_fn_mul(ecc_word* r, const ecc_word* a, const ecc_word* b);
// a must not be zero.
void ecc_fn_inv(ecc_word* r, const ecc_word* a);

extern const ecc_word ecc_p256_p[ECC_WORDS];
extern const ecc_word ecc_p256_n[ECC_WORDS];
