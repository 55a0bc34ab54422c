#include "sdk/common/crypto/ecdsa.h"

#include <cstring>

#include "sdk/common/crypto/ecc.h"

// SEQUENCE of two INTEGERs of up to 33 bytes each (a zero byte ahead of a high bit).
#define DER_SIGNATURE_SIZE 72

namespace {

const EccCurve* curve_of(int group)
{
    return group == ECC_GROUP_SECP256R1 ? ecc_secp256r1() : nullptr;
}

// One INTEGER at der[*pos], right-aligned into 32 bytes.
bool read_integer(const byte* der, unsigned len, unsigned* pos, byte* out)
{
    if (*pos + 2 > len || der[*pos] != 0x02) return false;
    unsigned n = der[*pos + 1];
    unsigned start = *pos + 2;
    if (start + n > len) return false;
    const byte* value = der + start;
    while (n > ECC_BYTES) {
        if (*value) return false;
        value++;
        n--;
    }
    memset(out, 0, ECC_BYTES);
    memcpy(out + ECC_BYTES - n, value, n);
    *pos = start + (unsigned)(value - (der + start)) + n;
    return true;
}

} // namespace

unsigned ecdsa_private_key_size(int group)
{
    const EccCurve* curve = curve_of(group);
    return curve ? ecc_private_key_size(curve) : 0;
}

unsigned ecdsa_public_key_size(int group)
{
    const EccCurve* curve = curve_of(group);
    return curve ? ecc_public_key_size(curve) : 0;
}

unsigned ecdsa_signature_size(int group)
{
    return ecdsa_public_key_size(group);
}

unsigned ecdsa_der_signature_size(int group)
{
    return curve_of(group) ? DER_SIGNATURE_SIZE : 6;
}

bool ecdsa_make_key(int group, byte* publicKey, byte* privateKey)
{
    const EccCurve* curve = curve_of(group);
    return curve && ecc_make_key(publicKey, privateKey, curve);
}

bool ecdsa_shared_secret(int group, byte* secret, const byte* peerPublicKey, const byte* privateKey)
{
    const EccCurve* curve = curve_of(group);
    return curve && ecc_shared_secret(peerPublicKey, privateKey, secret, curve);
}

bool ecdsa_sign(int group, byte* signature, const byte* hash, unsigned hashLen, const byte* privateKey)
{
    const EccCurve* curve = curve_of(group);
    return curve && ecc_sign(privateKey, hash, hashLen, signature, curve);
}

bool ecdsa_verify(int group, const byte* signature, const byte* hash, unsigned hashLen, const byte* publicKey)
{
    const EccCurve* curve = curve_of(group);
    return curve && ecc_verify(publicKey, hash, hashLen, signature, curve);
}

namespace {

// One 32-byte big-endian number as a minimal DER INTEGER; returns the bytes written.
unsigned write_integer(byte* out, const byte* value)
{
    unsigned skip = 0;
    while (skip < ECC_BYTES - 1 && !value[skip]) skip++;
    unsigned n = ECC_BYTES - skip;
    bool pad = value[skip] & 0x80;
    out[0] = 0x02;
    out[1] = (byte)(n + pad);
    if (pad) out[2] = 0;
    memcpy(out + 2 + pad, value + skip, n);
    return 2 + pad + n;
}

} // namespace

unsigned ecdsa_sign_der(int group, byte* der, const byte* hash, unsigned hashLen, const byte* privateKey)
{
    byte raw[2 * ECC_BYTES];
    if (!ecdsa_sign(group, raw, hash, hashLen, privateKey)) return 0;
    unsigned len = 2;
    len += write_integer(der + len, raw);
    len += write_integer(der + len, raw + ECC_BYTES);
    der[0] = 0x30;
    der[1] = (byte)(len - 2);
    return len;
}

bool ecdsa_verify_der(int group, const byte* der, unsigned len, const byte* hash, unsigned hashLen,
                      const byte* publicKey)
{
    if (!curve_of(group)) return false;
    if (len < 8 || len > 127 || der[0] != 0x30 || der[1] != len - 2) return false;
    byte raw[2 * ECC_BYTES];
    unsigned pos = 2;
    if (!read_integer(der, len, &pos, raw)) return false;
    if (!read_integer(der, len, &pos, raw + ECC_BYTES)) return false;
    if (pos != len) return false;
    return ecdsa_verify(group, raw, hash, hashLen, publicKey);
}
