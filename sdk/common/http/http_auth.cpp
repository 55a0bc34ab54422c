#include "sdk/common/http/http_auth.h"

#include <cstdio>
#include <cstring>

#include "sdk/common/http/httplib_parser.h"
#include "sdk/common/text/base64.h"
#include "sdk/common/text/str_compare.h"

namespace {

bool BeginsWith(const char* value, const char* scheme)
{
    return str::n_ascii_casecmp(value, scheme, (int)strlen(scheme)) == 0;
}

} // namespace

int HTTPOfferedAuthSchemes(HTTPLib::HTTPParser* response)
{
    int offered = 0;
    HTTPLib::HTTPParser::HTTPFieldList* f = response->FindField("WWW-Authenticate");
    for (size_t i = 0; f && i < f->count; i++) {
        if (BeginsWith(f->values[i], "NTLM")) offered |= HTTP_AUTH_NTLM;
        else if (BeginsWith(f->values[i], "Basic")) offered |= HTTP_AUTH_BASIC;
        else if (BeginsWith(f->values[i], "Digest")) offered |= HTTP_AUTH_DIGEST;
    }
    return offered;
}

int HTTPChooseAuthScheme(int offered, int allowed)
{
    for (int scheme : {HTTP_AUTH_NTLM, HTTP_AUTH_DIGEST, HTTP_AUTH_BASIC}) {
        if (offered & allowed & scheme) return scheme;
    }
    return 0;
}

const char* HTTPAuthChallenge(HTTPLib::HTTPParser* response, const char* field, const char* scheme)
{
    HTTPLib::HTTPParser::HTTPFieldList* f = response->FindField(field);
    for (size_t i = 0; f && i < f->count; i++) {
        if (BeginsWith(f->values[i], scheme)) return f->values[i];
    }
    return nullptr;
}

std::string HTTPBasicCredentials(const char* user, const char* password)
{
    char plain[1024];
    snprintf(plain, sizeof(plain), "%s:%s", user ? user : "", password ? password : "");
    int len = (int)strlen(plain);
    std::string value(6 + 4 * ((len + 2) / 3) + 1, 0);
    memcpy(value.data(), "Basic ", 6);
    int n = base64_encode((const byte*)plain, value.data() + 6, len);
    value.resize(6 + (size_t)n);
    return value;
}
