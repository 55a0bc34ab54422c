#include "sdk/common/jws/jwk.h"

#include <cstring>
#include <memory>
#include <string>

#include "sdk/common/crypto/ecdsa.h"
#include "sdk/common/crypto/hash.h"
#include "sdk/common/jws/base64url.h"

namespace {

const char* const algorithmNames[] = {"none",  "HS256", "HS384", "HS512", "RS256", "RS384", "RS512",
                                      "ES256", "ES384", "ES512", "PS256", "PS384", "PS512"};

void sha256(const byte* data, unsigned len, byte* out)
{
    hash h;
    h.init(HASH_SHA256);
    h.update(data, len);
    h.final(out);
}

void read_coordinate(const json_io& json, const char* name, byte* out)
{
    const char* text = json.get_string(0, name);
    byte value[33];
    memset(out, 0, 32);
    if (text) memcpy(out, value, base64url_decode_bounded(text, value, 32));
}

} // namespace

const char* jws_algorithm_name(int alg)
{
    if (alg <= JWS_ALG_NONE || alg >= JWS_ALG_OTHER) return "none";
    return algorithmNames[alg];
}

int jws_algorithm_kind(const char* name)
{
    if (!name) return JWS_ALG_OTHER;
    for (int i = 0; i < JWS_ALG_OTHER; i++) {
        if (!strcmp(name, algorithmNames[i])) return i;
    }
    return JWS_ALG_OTHER;
}

bool jwk_supported(int alg)
{
    return alg == JWS_ALG_ES256;
}

unsigned jwk_signature_size_alg(int alg)
{
    return jwk_supported(alg) ? ecdsa_signature_size(ECC_GROUP_SECP256R1) : 0;
}

unsigned jwk_signature_size(const jwk_key* key)
{
    return jwk_signature_size_alg((int)key->alg);
}

unsigned jwk_sign_alg(int alg, const jwk_key* key, byte* out, const byte* data, unsigned len)
{
    if (!jwk_supported(alg)) return 0;
    byte digest[32];
    sha256(data, len, digest);
    if (!ecdsa_sign(ECC_GROUP_SECP256R1, out, digest, sizeof(digest), key->d)) return 0;
    return jwk_signature_size_alg(alg);
}

unsigned jwk_sign(const jwk_key* key, byte* out, const byte* data, unsigned len)
{
    return jwk_sign_alg((int)key->alg, key, out, data, len);
}

bool jwk_verify_alg(int alg, const jwk_key* key, const byte* signature, const byte* data, unsigned len)
{
    if (!jwk_supported(alg)) return false;
    byte digest[32];
    sha256(data, len, digest);
    return ecdsa_verify(ECC_GROUP_SECP256R1, signature, digest, sizeof(digest), key->x);
}

bool jwk_verify(const jwk_key* key, const byte* signature, const byte* data, unsigned len)
{
    return jwk_verify_alg((int)key->alg, key, signature, data, len);
}

bool jwk_new_es256(jwk_key* key)
{
    memset(key, 0, sizeof(*key));
    // x and y follow each other: they are the 64-byte public key.
    if (!ecdsa_make_key(ECC_GROUP_SECP256R1, key->x, key->d)) return false;
    key->kty = JWK_KTY_EC;
    key->crv = JWK_CRV_P256;
    key->alg = JWS_ALG_ES256;
    return true;
}

void jwk_from_material(jwk_key* key, const byte* material)
{
    memset(key, 0, sizeof(*key));
    memcpy(key->x, material, JWK_MATERIAL_SIZE);
    key->kty = JWK_KTY_EC;
    key->crv = JWK_CRV_P256;
    key->alg = JWS_ALG_ES256;
}

bool jwk_read(const char* text, jwk_key* key)
{
    std::string copy(text ? text : "");
    auto decoded = std::make_unique<json_io>(copy.data());
    json_io& json = *decoded;
    if (!json.decode() || !json.count) return false;
    const char* kty = json.get_string(0, "kty");
    key->kty = !kty ? JWK_KTY_NONE : !strcmp(kty, "EC") ? JWK_KTY_EC : !strcmp(kty, "RSA") ? JWK_KTY_RSA : JWK_KTY_OTHER;
    if (key->kty == JWK_KTY_EC) {
        const char* crv = json.get_string(0, "crv");
        key->crv = !crv ? JWK_CRV_NONE : !strcmp(crv, "P-256") ? JWK_CRV_P256 : JWK_CRV_OTHER;
        if (key->crv == JWK_CRV_P256) {
            read_coordinate(json, "x", key->x);
            read_coordinate(json, "y", key->y);
            read_coordinate(json, "d", key->d);
        }
    }
    const char* alg = json.get_string(0, "alg");
    key->alg = alg ? (u32)jws_algorithm_kind(alg) : (u32)JWS_ALG_NONE;
    return true;
}

u16 jwk_write(const jwk_key* key, json_io& json, u16 base, const char* name, bool publicPart, bool privatePart,
              bool withAlg, char** scratch)
{
    u16 object = json.add_object(base, name);
    auto add_coordinate = [&](const char* member, const byte* value) {
        char* text = *scratch;
        text[base64url_encode(value, 32, text)] = 0;
        *scratch = text + strlen(text) + 1;
        json.add_string(object, member, text);
    };
    if (key->kty == JWK_KTY_EC && key->crv == JWK_CRV_P256) {
        json.add_string(object, "crv", "P-256");
        json.add_string(object, "kty", "EC");
        if (publicPart) {
            add_coordinate("x", key->x);
            add_coordinate("y", key->y);
        }
        if (privatePart) add_coordinate("d", key->d);
    }
    else if (key->kty == JWK_KTY_EC) json.add_string(object, "kty", "EC");
    else if (key->kty == JWK_KTY_RSA) json.add_string(object, "kty", "RSA");
    if (withAlg && key->alg != JWS_ALG_NONE && key->alg < JWS_ALG_OTHER) {
        json.add_string(object, "alg", jws_algorithm_name((int)key->alg));
    }
    return object;
}

unsigned jwk_write_text(const jwk_key* key, char* out, unsigned size, bool publicPart, bool privatePart,
                        bool withAlg)
{
    char scratch[3 * 48];
    char* cursor = scratch;
    auto json = std::make_unique<json_io>(out);
    jwk_write(key, *json, json_io::NONE, nullptr, publicPart, privatePart, withAlg, &cursor);
    int len = json->encode(size);
    return len > 0 ? (unsigned)len : 0;
}

unsigned jwk_write_public_private(const jwk_key* key, char* out, unsigned size)
{
    return jwk_write_text(key, out, size, true, true, true);
}

unsigned jwk_write_public(const jwk_key* key, char* out, unsigned size)
{
    return jwk_write_text(key, out, size, true, false, true);
}

unsigned jwk_write_private(const jwk_key* key, char* out, unsigned size)
{
    return jwk_write_text(key, out, size, false, true, true);
}
