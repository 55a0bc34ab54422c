#include "sdk/common/crypto/ecdsa.h"

#include <cstring>

#include "sdk/common/crypto/ecc.h"

#define DER_SIGNATURE_SIZE 70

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

bool ecdsa_sign_der(int group, byte* der, const byte* hash, unsigned hashLen, const byte* privateKey)
{
    byte raw[2 * ECC_BYTES];
    if (!ecdsa_sign(group, raw, hash, hashLen, privateKey)) return false;
    der[0] = 0x30;
    der[1] = DER_SIGNATURE_SIZE - 2;
    der[2] = 0x02;
    der[3] = ECC_BYTES;
    memcpy(der + 4, raw, ECC_BYTES);
    der[4 + ECC_BYTES] = 0x02;
    der[5 + ECC_BYTES] = ECC_BYTES;
    memcpy(der + 6 + ECC_BYTES, raw + ECC_BYTES, ECC_BYTES);
    return true;
}

bool ecdsa_verify_der(int group, const byte* der, unsigned len, const byte* hash, unsigned hashLen,
                      const byte* publicKey)
{
    if (!curve_of(group)) return false;
    if (len < DER_SIGNATURE_SIZE || der[0] != 0x30 || der[1] != len - 2) return false;
    byte raw[2 * ECC_BYTES];
    unsigned pos = 2;
    if (!read_integer(der, len, &pos, raw)) return false;
    if (!read_integer(der, len, &pos, raw + ECC_BYTES)) return false;
    return ecdsa_verify(group, raw, hash, hashLen, publicKey);
}
