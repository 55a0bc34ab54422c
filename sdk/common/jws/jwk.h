#pragma once
// JSON Web Keys (RFC 7517) and the signing algorithms of JSON Web Signatures (RFC 7515).
// Only ES256 (ECDSA on P-256 over SHA-256) signs and verifies; the other algorithm names are
// recognised and written but give no signature.
#include "sdk/common/base/types.h"
#include "sdk/common/json/json.h"

enum {
    JWS_ALG_NONE = 0,
    JWS_ALG_HS256,
    JWS_ALG_HS384,
    JWS_ALG_HS512,
    JWS_ALG_RS256,
    JWS_ALG_RS384,
    JWS_ALG_RS512,
    JWS_ALG_ES256,
    JWS_ALG_ES384,
    JWS_ALG_ES512,
    JWS_ALG_PS256,
    JWS_ALG_PS384,
    JWS_ALG_PS512,
    JWS_ALG_OTHER,
};

enum { JWK_KTY_NONE = 0, JWK_KTY_EC, JWK_KTY_RSA, JWK_KTY_OTHER };
enum { JWK_CRV_NONE = 0, JWK_CRV_P256, JWK_CRV_OTHER };

#define JWK_MATERIAL_SIZE 1795

#pragma pack(push, 1)
// 1811 bytes, cleared before use; x and y together are the 64-byte public key, d the private.
struct jwk_key {
    u32 kty;
    u32 unused;
    u32 crv;
    u32 alg;
    byte x[32];
    byte y[32];
    byte d[32];
    byte reserved[1811 - 112];
};
#pragma pack(pop)
static_assert(sizeof(jwk_key) == 1811, "the key record keeps its size");

// Kinds 0 and JWS_ALG_OTHER print as "none"; an unknown name reads as JWS_ALG_OTHER.
const char* jws_algorithm_name(int alg);
int jws_algorithm_kind(const char* name);

bool jwk_supported(int alg);
unsigned jwk_signature_size(const jwk_key* key);
unsigned jwk_signature_size_alg(int alg);
// The signature of data (its SHA-256 signed) into out; returns its size, 0 when the key's
// algorithm does not sign.
unsigned jwk_sign(const jwk_key* key, byte* out, const byte* data, unsigned len);
unsigned jwk_sign_alg(int alg, const jwk_key* key, byte* out, const byte* data, unsigned len);
bool jwk_verify(const jwk_key* key, const byte* signature, const byte* data, unsigned len);
bool jwk_verify_alg(int alg, const jwk_key* key, const byte* signature, const byte* data, unsigned len);

// Clears the record and makes a new P-256 key pair for ES256.
bool jwk_new_es256(jwk_key* key);
// Clears the record, takes JWK_MATERIAL_SIZE bytes of key material from byte 16 on, ES256.
void jwk_from_material(jwk_key* key, const byte* material);

// Fills the record from the root object of the text; false when the text is not JSON.
bool jwk_read(const char* text, jwk_key* key);
// Adds the key as an object under base; scratch receives the base64url texts (3 x 44 bytes).
u16 jwk_write(const jwk_key* key, json_io& json, u16 base, const char* name, bool publicPart, bool privatePart,
              bool withAlg, char** scratch);
// The key as a JSON text into out (size bytes); returns its length, 0 when it does not fit.
unsigned jwk_write_text(const jwk_key* key, char* out, unsigned size, bool publicPart, bool privatePart,
                        bool withAlg);
unsigned jwk_write_public_private(const jwk_key* key, char* out, unsigned size);
unsigned jwk_write_public(const jwk_key* key, char* out, unsigned size);
unsigned jwk_write_private(const jwk_key* key, char* out, unsigned size);
