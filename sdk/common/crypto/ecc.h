#pragma once
// Elliptic-curve keys, ECDSA (FIPS 186-4) and Diffie-Hellman on P-256. Keys and signatures are
// big-endian bytes: private key 32, public key 64 (x then y, no prefix), signature 64 (r then s).
#include "sdk/common/crypto/ecc_point.h"
#include "sdk/common/base/types.h"

// Fills out with len random bytes; false when it cannot.
typedef bool (*EccRandom)(byte* out, unsigned len);

struct EccCurve {
    unsigned numWords;
    unsigned numBytes;
    unsigned numNBits;
    const ecc_word* p;
    const ecc_word* n;
    const EccPoint* g;
    const ecc_word* b;
    void (*doubleJacobian)(ecc_word* x, ecc_word* y, ecc_word* z);
    void (*xSide)(ecc_word* r, const ecc_word* x);
    void (*modFast)(ecc_word* r, const ecc_word* product);
};

const EccCurve* ecc_secp256r1();

// The source of key generation, signing and the randomised Z of scalar multiplications. The
// default reads the system's cryptographic source; null runs without randomisation (no keys).
void ecc_set_random(EccRandom random);
EccRandom ecc_get_random();
bool ecc_random_default(byte* out, unsigned len);

unsigned ecc_private_key_size(const EccCurve* curve);
unsigned ecc_public_key_size(const EccCurve* curve);
bool ecc_valid_public_key(const byte* publicKey, const EccCurve* curve);
bool ecc_compute_public_key(const byte* privateKey, byte* publicKey, const EccCurve* curve);

bool ecc_make_key(byte* publicKey, byte* privateKey, const EccCurve* curve);
// The peer's key is checked first: a point off the curve gives no secret.
bool ecc_shared_secret(const byte* publicKey, const byte* privateKey, byte* secret, const EccCurve* curve);
bool ecc_sign(const byte* privateKey, const byte* hash, unsigned hashLen, byte* signature, const EccCurve* curve);
bool ecc_verify(const byte* publicKey, const byte* hash, unsigned hashLen, const byte* signature,
                const EccCurve* curve);

// Deterministic signing (RFC 6979): k drawn from an HMAC over the caller's digest.
struct EccHashContext {
    void (*init)(EccHashContext* context);
    void (*update)(EccHashContext* context, const byte* data, unsigned len);
    void (*finish)(EccHashContext* context, byte* out);
    unsigned blockSize;
    unsigned resultSize;
    // Room for 2 * resultSize + blockSize bytes.
    byte* tmp;
};
bool ecc_sign_deterministic(const byte* privateKey, const byte* hash, unsigned hashLen, EccHashContext* context,
                            byte* signature, const EccCurve* curve);
