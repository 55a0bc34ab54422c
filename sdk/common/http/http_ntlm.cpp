#include "sdk/common/http/http_ntlm.h"

#include <cstring>
#include <stdexcept>

#include "sdk/common/http/ntlm.h"
#include "sdk/common/text/base64.h"

namespace {

std::string Value(const byte* data, size_t len)
{
    std::string value(5 + 4 * ((len + 2) / 3) + 1, 0);
    memcpy(value.data(), "NTLM ", 5);
    int n = base64_encode(data, value.data() + 5, (int)len);
    value.resize(5 + (size_t)n);
    return value;
}

} // namespace

std::string HTTPNTLMNegotiate()
{
    NTLMType1Message negotiate(nullptr, nullptr);
    negotiate.SetFlags(NTLM_NEGOTIATE_OEM | NTLM_NEGOTIATE_UNICODE | NTLM_NEGOTIATE_NTLM |
                       NTLM_NEGOTIATE_EXTENDED_SESSIONSECURITY | NTLM_NEGOTIATE_ALWAYS_SIGN);
    return Value(negotiate.Data(), negotiate.Length());
}

bool HTTPNTLMAuthenticate(const char* challenge, const char* user, const char* password, std::string* value,
                          std::string* error)
{
    try {
        // After "NTLM" and its blank.
        NTLMType2Message type2(challenge && strlen(challenge) > 5 ? challenge + 5 : "");
        NTLMType3Message type3(type2, user, password, nullptr, nullptr);
        type3.SetFlags(NTLM_REQUEST_TARGET);
        *value = Value(type3.Data(), type3.Length());
        return true;
    }
    catch (const std::runtime_error& e) {
        *error = e.what();
        return false;
    }
}
