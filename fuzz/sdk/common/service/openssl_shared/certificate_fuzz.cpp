// Certificate texts from outside: PEM parsing with validation and details, and the PEM-to-DER
// conversion. The first byte picks the flags. DER bytes written as PEM convert back to the same
// bytes; a plain text of one valid certificate keeps its fingerprint through DER and back.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sdk/common/service/openssl_shared/ssl.h"

namespace {

std::string Fingerprint(ISSLProvider* p, const std::string& pem)
{
    size_t len = 0;
    byte* fp = p->CertificateFingerprint(nullptr, (const byte*)pem.data(), pem.size(), &len, CERT_HASH_SHA256);
    std::string s(fp ? (const char*)fp : "", fp ? len : 0);
    free(fp);
    return s;
}

size_t Count(const std::string& text, const char* word)
{
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) n++;
    return n;
}

// One certificate block as a writer makes it: the begin line first, one kind of line end, and
// nothing but base64 characters on the lines between the dashed ones. The conversion to DER is
// textual and reads only such texts as OpenSSL does.
bool Plain(const std::string& text)
{
    if (text.compare(0, 27, "-----BEGIN CERTIFICATE-----") != 0 || Count(text, "-----BEGIN") != 1) return false;
    bool crlf = text.find("\r\n") != std::string::npos;
    if (crlf ? Count(text, "\r") != Count(text, "\n") || Count(text, "\r\n") != Count(text, "\n")
             : text.find('\r') != std::string::npos)
        return false;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at - (crlf && end < text.size() ? 1 : 0));
        if (line.empty() || line[0] != '-') {
            for (char c : line)
                if (!isalnum((unsigned char)c) && c != '+' && c != '/' && c != '=') return false;
        }
        at = end + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size < 1) return 0;
    byte flags = data[0];
    const byte* pem = data + 1;
    size_t len = size - 1;
    ISSLProvider* p = GetSSLProvider();
    CertificateInfo info;
    int valid = p->ValidateCertificate(nullptr, pem, (int)len, (flags & 4) ? &info : nullptr, flags & 1, flags & 2);
    std::string text((const char*)pem, len);
    size_t fpLen = 0;
    free(p->CertificateFingerprint(nullptr, pem, len, &fpLen, flags % 7));

    size_t derLen = 0;
    byte* der = p->PemToDer(nullptr, text.c_str(), &derLen);
    if (der && derLen) {
        char* again = p->DerToPem(nullptr, der, derLen);
        size_t backLen = 0;
        byte* back = p->PemToDer(nullptr, again, &backLen);
        if (!back || backLen != derLen || memcmp(back, der, derLen) != 0) abort();
        free(back);
        if (valid == CERT_VALID && !(flags & 1) && Plain(text) && Fingerprint(p, text) != Fingerprint(p, again)) abort();
        free(again);
    }
    free(der);
    return 0;
}
