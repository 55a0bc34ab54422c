// Conversion of certificates between PEM text and DER bytes.
#include <cstdlib>
#include <cstring>
#include <string>

#include "sdk/common/service/openssl_shared/openssl.h"
#include "sdk/common/text/base64.h"

byte* OpenSSL::PemToDer(IInstanceLog* log, const char* pem, size_t* outLen)
{
    *outLen = 0;
    if (!pem || !pem[0]) return nullptr;
    const char* separator = strstr(pem, "\r\n") ? "\r\n" : "\n";
    size_t separatorLen = strlen(separator);
    std::string body;
    for (const char* line = pem; *line;) {
        const char* end = strstr(line, separator);
        size_t len = end ? (size_t)(end - line) : strlen(line);
        if (line[0] != '-') body.append(line, len);
        if (!end) break;
        line = end + separatorLen;
    }
    size_t size = body.size() / 4 * 3 + 1;
    byte* der = (byte*)malloc(size);
    int n = base64_decode(body.c_str(), der, size > INT32_MAX ? INT32_MAX : (int)size);
    *outLen = n > 0 ? (size_t)n : 0;
    return der;
}

char* OpenSSL::DerToPem(IInstanceLog* log, const byte* der, size_t len)
{
    static const char begin[] = "-----BEGIN CERTIFICATE-----\r\n";
    static const char end[] = "-----END CERTIFICATE-----\r\n";
    size_t textLen = 4 * ((len + 2) / 3);
    char* text = (char*)malloc(textLen + 1);
    base64_encode(der, text, (int)len);
    size_t lines = (textLen + 63) / 64;
    char* pem = (char*)malloc(sizeof(begin) - 1 + textLen + 2 * lines + sizeof(end));
    char* p = pem;
    memcpy(p, begin, sizeof(begin) - 1);
    p += sizeof(begin) - 1;
    for (size_t i = 0; i < textLen; i += 64) {
        size_t n = textLen - i < 64 ? textLen - i : 64;
        memcpy(p, text + i, n);
        p += n;
        *p++ = '\r';
        *p++ = '\n';
    }
    memcpy(p, end, sizeof(end));
    free(text);
    return pem;
}
