#include "sdk/common/jws/jws.h"

#include <cstring>
#include <memory>
#include <string>

#include "sdk/common/log/debug_assert.h"
#include "sdk/common/jws/base64url.h"

namespace {

std::string to_base64url(const char* text)
{
    unsigned len = (unsigned)strlen(text);
    std::string out((len + 2) / 3 * 4, '\0');
    out.resize(base64url_encode((const byte*)text, len, out.data()));
    return out;
}

// A decoded copy of a flattened JWS; the members point into it.
struct FlatJws {
    std::string text;
    json_io json;
    const char* header = nullptr;
    const char* protectedHeader = nullptr;
    const char* payload = nullptr;
    const char* signature = nullptr;

    explicit FlatJws(const char* source) : text(source ? source : ""), json(text.data()) {}

    bool decode()
    {
        if (!json.decode() || !json.count) return false;
        header = json.get_string(0, "header");
        protectedHeader = json.get_string(0, "protected");
        payload = json.get_string(0, "payload");
        signature = json.get_string(0, "signature");
        return true;
    }
};

unsigned encode_bounded(json_io& json, unsigned size)
{
    int len = json.encode(size);
    return len > 0 ? (unsigned)len : 0;
}

void decode_member(const char* value, char* out, unsigned size)
{
    if (value && out && size) base64url_decode(value, (byte*)out, size);
}

} // namespace

unsigned jws_build(const char* header, const char* protectedHeader, const char* payload, const jwk_key* key,
                   char* out, unsigned size)
{
    if (!payload || !key) return 0;
    std::string h = header ? to_base64url(header) : "";
    std::string p = protectedHeader ? to_base64url(protectedHeader) : "";
    std::string body = to_base64url(payload);
    std::string input = p + "." + body;
    byte signature[64];
    unsigned sigLen = jwk_sign(key, signature, (const byte*)input.data(), (unsigned)input.size());
    std::string sig(sizeof(signature) / 3 * 4 + 4, '\0');
    sig.resize(base64url_encode(signature, sigLen, sig.data()));
    auto json = std::make_unique<json_io>(out);
    u16 root = json->add_object(json_io::NONE, nullptr);
    if (header) json->add_string(root, "header", h.c_str());
    if (protectedHeader) json->add_string(root, "protected", p.c_str());
    json->add_string(root, "payload", body.c_str());
    json->add_string(root, "signature", sig.c_str());
    return encode_bounded(*json, size);
}

bool jws_verify(const char* json, const jwk_key* key)
{
    auto jws = std::make_unique<FlatJws>(json);
    if (!jws->decode() || !jws->protectedHeader || !jws->payload || !jws->signature) return false;
    byte signature[64];
    if (base64url_decode_bounded(jws->signature, signature, sizeof(signature)) != sizeof(signature)) return false;
    std::string input = std::string(jws->protectedHeader) + "." + jws->payload;
    return jwk_verify(key, signature, (const byte*)input.data(), (unsigned)input.size());
}

bool jws_read(const char* json, char* header, unsigned headerSize, char* protectedHeader, unsigned protectedSize,
              char* payload, unsigned payloadSize)
{
    auto jws = std::make_unique<FlatJws>(json);
    if (!jws->decode()) return false;
    decode_member(jws->header, header, headerSize);
    decode_member(jws->protectedHeader, protectedHeader, protectedSize);
    decode_member(jws->payload, payload, payloadSize);
    return jws->protectedHeader && jws->payload;
}

unsigned jws_to_compact(const char* json, char* out, unsigned size)
{
    auto jws = std::make_unique<FlatJws>(json);
    if (!jws->decode() || !jws->protectedHeader || !jws->payload || !jws->signature) return 0;
    std::string compact = std::string(jws->protectedHeader) + "." + jws->payload + "." + jws->signature;
    if (compact.size() + 1 > size) return 0;
    memcpy(out, compact.c_str(), compact.size() + 1);
    return (unsigned)compact.size();
}

unsigned decode_compact_jws(const char* compact, char* out, unsigned size)
{
    if (!compact) return 0;
    const char* first = strchr(compact, '.');
    const char* second = first ? strchr(first + 1, '.') : nullptr;
    if (!second || strchr(second + 1, '.')) return 0;
    std::string parts[3] = {std::string(compact, first), std::string(first + 1, second), std::string(second + 1)};
    if (parts[0].size() != (size_t)(first - compact)) ASSERT("Failed to parse compact JWS");
    auto json = std::make_unique<json_io>(out);
    u16 root = json->add_object(json_io::NONE, nullptr);
    json->add_string(root, "protected", parts[0].c_str());
    json->add_string(root, "payload", parts[1].c_str());
    json->add_string(root, "signature", parts[2].c_str());
    return encode_bounded(*json, size);
}
