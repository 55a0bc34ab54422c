#pragma once
// P-256 keys, signatures and shared secrets chosen by TLS named-group number; only group 23
// (secp256r1) is known, every other number gives sizes 0, 0, 6 and fails every operation.
#include "sdk/common/base/types.h"

#define ECC_GROUP_SECP256R1 23

unsigned ecdsa_private_key_size(int group);
unsigned ecdsa_public_key_size(int group);
// Also the size of a raw signature: r then s.
unsigned ecdsa_signature_size(int group);
unsigned ecdsa_der_signature_size(int group);

bool ecdsa_make_key(int group, byte* publicKey, byte* privateKey);
bool ecdsa_shared_secret(int group, byte* secret, const byte* peerPublicKey, const byte* privateKey);
bool ecdsa_sign(int group, byte* signature, const byte* hash, unsigned hashLen, const byte* privateKey);
bool ecdsa_verify(int group, const byte* signature, const byte* hash, unsigned hashLen, const byte* publicKey);
// DER: SEQUENCE of two minimal INTEGERs, at most ecdsa_der_signature_size bytes; returns the
// length written, 0 on failure.
unsigned ecdsa_sign_der(int group, byte* der, const byte* hash, unsigned hashLen, const byte* privateKey);
// Takes minimal DER and also INTEGERs padded with leading zero bytes (to 32 bytes or more);
// nothing may follow the second INTEGER.
bool ecdsa_verify_der(int group, const byte* der, unsigned len, const byte* hash, unsigned hashLen,
                      const byte* publicKey);
