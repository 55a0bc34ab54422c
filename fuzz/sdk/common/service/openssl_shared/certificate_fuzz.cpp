// Certificate texts from outside: PEM parsing with validation and details, and the PEM-to-DER
// conversion. The first byte picks the flags.
#include <cstdlib>
#include <string>

#include "sdk/common/service/openssl_shared/ssl.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size < 1) return 0;
    byte flags = data[0];
    const byte* pem = data + 1;
    size_t len = size - 1;
    ISSLProvider* p = GetSSLProvider();
    CertificateInfo info;
    p->ValidateCertificate(nullptr, pem, (int)len, (flags & 4) ? &info : nullptr, flags & 1, flags & 2);
    std::string text((const char*)pem, len);
    size_t derLen = 0;
    free(p->PemToDer(nullptr, text.c_str(), &derLen));
    size_t fpLen = 0;
    free(p->CertificateFingerprint(nullptr, pem, len, &fpLen, flags % 7));
    return 0;
}
