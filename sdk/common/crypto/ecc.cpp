#include "sdk/common/crypto/ecc.h"

#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const EccCurve secp256r1 = {ECC_WORDS,  ECC_BYTES, 256, ecc_p256_p, ecc_p256_n, &ecc_p256_g, ecc_p256_b,
                            ecc_p256_double_jacobian, ecc_p256_x_side, ecc_fp_reduce};

std::atomic<EccRandom> randomSource{ecc_random_default};

const ecc_word one[ECC_WORDS] = {1, 0, 0, 0};

bool read_all(int fd, byte* out, unsigned len)
{
    while (len) {
        ssize_t n = read(fd, out, len);
        if (n <= 0) return false;
        out += n;
        len -= (unsigned)n;
    }
    return true;
}

// A random value in 1..m-1 (m is p or n); false after 64 draws or without a source.
bool random_below(ecc_word* r, const ecc_word* m)
{
    EccRandom random = randomSource.load();
    if (!random) return false;
    unsigned bits = ecc_num_bits(m);
    for (int attempt = 0; attempt < 64; attempt++) {
        byte raw[ECC_BYTES];
        if (!random(raw, sizeof(raw))) return false;
        ecc_num_from_bytes(r, raw);
        if (bits % 64) r[ECC_WORDS - 1] &= ~(ecc_word)0 >> (64 - bits % 64);
        if (!ecc_num_is_zero(r) && ecc_num_cmp(r, m) < 0) return true;
    }
    return false;
}

// Z of a scalar multiplication: random when there is a source.
void starting_z(ecc_word* z)
{
    if (!random_below(z, ecc_p256_p)) ecc_num_set(z, one);
}

void point_from_bytes(EccPoint* p, const byte* key)
{
    ecc_num_from_bytes(p->x, key);
    ecc_num_from_bytes(p->y, key + ECC_BYTES);
}

void point_to_bytes(byte* key, const EccPoint& p)
{
    ecc_num_to_bytes(key, p.x);
    ecc_num_to_bytes(key + ECC_BYTES, p.y);
}

bool scalar_valid(const ecc_word* k)
{
    return !ecc_num_is_zero(k) && ecc_num_cmp(k, ecc_p256_n) < 0;
}

// The leftmost 256 bits of the hash (a shorter hash whole), reduced below n.
void hash_to_scalar(ecc_word* e, const byte* hash, unsigned hashLen)
{
    byte padded[ECC_BYTES] = {};
    if (hashLen > ECC_BYTES) hashLen = ECC_BYTES;
    memcpy(padded + ECC_BYTES - hashLen, hash, hashLen);
    ecc_num_from_bytes(e, padded);
    if (ecc_num_cmp(e, ecc_p256_n) >= 0) ecc_num_sub(e, e, ecc_p256_n);
}

// One signing attempt with nonce k; false when r or s comes out zero.
bool sign_with_k(const ecc_word* d, const ecc_word* e, const ecc_word* k, byte* signature)
{
    ecc_word z[ECC_WORDS];
    starting_z(z);
    EccPoint rp;
    if (!ecc_point_mult(&rp, ecc_p256_g, k, z)) return false;
    ecc_word r[ECC_WORDS];
    ecc_num_set(r, rp.x);
    if (ecc_num_cmp(r, ecc_p256_n) >= 0) ecc_num_sub(r, r, ecc_p256_n);
    if (ecc_num_is_zero(r)) return false;
    // k^-1 = (k b)^-1 b with a random blinding b, so the inversion never sees k itself.
    ecc_word blind[ECC_WORDS], kinv[ECC_WORDS];
    if (!random_below(blind, ecc_p256_n)) ecc_num_set(blind, one);
    ecc_fn_mul(kinv, k, blind);
    ecc_fn_inv(kinv, kinv);
    ecc_fn_mul(kinv, kinv, blind);
    ecc_word s[ECC_WORDS];
    ecc_fn_mul(s, r, d);
    ecc_fn_add(s, s, e);
    ecc_fn_mul(s, s, kinv);
    if (ecc_num_is_zero(s)) return false;
    ecc_num_to_bytes(signature, r);
    ecc_num_to_bytes(signature + ECC_BYTES, s);
    return true;
}

} // namespace

const EccCurve* ecc_secp256r1()
{
    return &secp256r1;
}

void ecc_set_random(EccRandom random)
{
    randomSource.store(random);
}

EccRandom ecc_get_random()
{
    return randomSource.load();
}

bool ecc_random_default(byte* out, unsigned len)
{
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) fd = open("/dev/random", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = read_all(fd, out, len);
    close(fd);
    return ok;
}

unsigned ecc_private_key_size(const EccCurve* curve)
{
    return (curve->numNBits + 7) / 8;
}

unsigned ecc_public_key_size(const EccCurve* curve)
{
    return 2 * curve->numBytes;
}

bool ecc_valid_public_key(const byte* publicKey, const EccCurve* curve)
{
    EccPoint q;
    point_from_bytes(&q, publicKey);
    if (ecc_num_is_zero(q.x) && ecc_num_is_zero(q.y)) return false;
    return ecc_point_on_curve(q);
}

bool ecc_compute_public_key(const byte* privateKey, byte* publicKey, const EccCurve* curve)
{
    ecc_word d[ECC_WORDS], z[ECC_WORDS];
    ecc_num_from_bytes(d, privateKey);
    if (!scalar_valid(d)) return false;
    starting_z(z);
    EccPoint q;
    if (!ecc_point_mult(&q, ecc_p256_g, d, z)) return false;
    point_to_bytes(publicKey, q);
    return true;
}

bool ecc_make_key(byte* publicKey, byte* privateKey, const EccCurve* curve)
{
    for (int attempt = 0; attempt < 64; attempt++) {
        ecc_word d[ECC_WORDS], z[ECC_WORDS];
        if (!random_below(d, ecc_p256_n)) return false;
        starting_z(z);
        EccPoint q;
        if (!ecc_point_mult(&q, ecc_p256_g, d, z)) continue;
        ecc_num_to_bytes(privateKey, d);
        point_to_bytes(publicKey, q);
        return true;
    }
    return false;
}

bool ecc_shared_secret(const byte* publicKey, const byte* privateKey, byte* secret, const EccCurve* curve)
{
    if (!ecc_valid_public_key(publicKey, curve)) return false;
    ecc_word d[ECC_WORDS], z[ECC_WORDS];
    ecc_num_from_bytes(d, privateKey);
    if (!scalar_valid(d)) return false;
    EccPoint q, r;
    point_from_bytes(&q, publicKey);
    starting_z(z);
    if (!ecc_point_mult(&r, q, d, z)) return false;
    ecc_num_to_bytes(secret, r.x);
    return true;
}

bool ecc_sign(const byte* privateKey, const byte* hash, unsigned hashLen, byte* signature, const EccCurve* curve)
{
    ecc_word d[ECC_WORDS], e[ECC_WORDS];
    ecc_num_from_bytes(d, privateKey);
    if (!scalar_valid(d)) return false;
    hash_to_scalar(e, hash, hashLen);
    for (int attempt = 0; attempt < 64; attempt++) {
        ecc_word k[ECC_WORDS];
        if (!random_below(k, ecc_p256_n)) return false;
        if (sign_with_k(d, e, k, signature)) return true;
    }
    return false;
}

bool ecc_verify(const byte* publicKey, const byte* hash, unsigned hashLen, const byte* signature,
                const EccCurve* curve)
{
    if (!ecc_valid_public_key(publicKey, curve)) return false;
    ecc_word r[ECC_WORDS], s[ECC_WORDS], e[ECC_WORDS];
    ecc_num_from_bytes(r, signature);
    ecc_num_from_bytes(s, signature + ECC_BYTES);
    if (!scalar_valid(r) || !scalar_valid(s)) return false;
    hash_to_scalar(e, hash, hashLen);
    ecc_word w[ECC_WORDS], u1[ECC_WORDS], u2[ECC_WORDS];
    ecc_fn_inv(w, s);
    ecc_fn_mul(u1, e, w);
    ecc_fn_mul(u2, r, w);
    EccPoint q;
    point_from_bytes(&q, publicKey);
    ecc_word x[ECC_WORDS];
    if (!ecc_point_joint_mult_x(x, u1, u2, q)) return false;
    if (ecc_num_cmp(x, ecc_p256_n) >= 0) ecc_num_sub(x, x, ecc_p256_n);
    return ecc_num_equal(x, r);
}

namespace {

// HMAC through the caller's digest: K is in tmp, the result goes to out.
void hmac_start(EccHashContext* c, const byte* key)
{
    byte* pad = c->tmp + 2 * c->resultSize;
    memset(pad, 0x36, c->blockSize);
    for (unsigned i = 0; i < c->resultSize; i++) pad[i] ^= key[i];
    c->init(c);
    c->update(c, pad, c->blockSize);
}

void hmac_finish(EccHashContext* c, const byte* key, byte* out)
{
    byte* pad = c->tmp + 2 * c->resultSize;
    memset(pad, 0x5c, c->blockSize);
    for (unsigned i = 0; i < c->resultSize; i++) pad[i] ^= key[i];
    c->finish(c, out);
    c->init(c);
    c->update(c, pad, c->blockSize);
    c->update(c, out, c->resultSize);
    c->finish(c, out);
}

} // namespace

bool ecc_sign_deterministic(const byte* privateKey, const byte* hash, unsigned hashLen, EccHashContext* c,
                            byte* signature, const EccCurve* curve)
{
    ecc_word d[ECC_WORDS], e[ECC_WORDS];
    ecc_num_from_bytes(d, privateKey);
    if (!scalar_valid(d)) return false;
    hash_to_scalar(e, hash, hashLen);
    byte h1[ECC_BYTES];
    ecc_num_to_bytes(h1, e);
    byte* K = c->tmp;
    byte* V = c->tmp + c->resultSize;
    memset(K, 0, c->resultSize);
    memset(V, 1, c->resultSize);
    // K = HMAC_K(V || 0x00/0x01 || x || h1), V = HMAC_K(V), twice.
    for (byte sep = 0; sep < 2; sep++) {
        hmac_start(c, K);
        c->update(c, V, c->resultSize);
        c->update(c, &sep, 1);
        c->update(c, privateKey, ECC_BYTES);
        c->update(c, h1, ECC_BYTES);
        hmac_finish(c, K, K);
        hmac_start(c, K);
        c->update(c, V, c->resultSize);
        hmac_finish(c, K, V);
    }
    for (int attempt = 0; attempt < 64; attempt++) {
        byte t[ECC_BYTES];
        for (unsigned have = 0; have < ECC_BYTES;) {
            hmac_start(c, K);
            c->update(c, V, c->resultSize);
            hmac_finish(c, K, V);
            unsigned take = c->resultSize < ECC_BYTES - have ? c->resultSize : ECC_BYTES - have;
            memcpy(t + have, V, take);
            have += take;
        }
        ecc_word k[ECC_WORDS];
        ecc_num_from_bytes(k, t);
        if (scalar_valid(k) && sign_with_k(d, e, k, signature)) return true;
        // Next candidate: K = HMAC_K(V || 0x00), V = HMAC_K(V).
        byte zero = 0;
        hmac_start(c, K);
        c->update(c, V, c->resultSize);
        c->update(c, &zero, 1);
        hmac_finish(c, K, K);
        hmac_start(c, K);
        c->update(c, V, c->resultSize);
        hmac_finish(c, K, V);
    }
    return false;
}
