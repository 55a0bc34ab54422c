// The configuration profile of an arbitrary certificate text: nothing is read outside the text,
// the length asked for first is the length written, a buffer one byte short is left alone, and
// a profile holds the text's PEM body between its fixed head and tail.
#include <cstdint>
#include <cstring>
#include <vector>

#include "client/ios/core/certificate_file.h"

namespace {

void Check(bool ok)
{
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact copy, so that a read past the end is seen by the sanitizer.
    std::vector<char> cert(data, data + size);
    size_t n = CertificateProfileBuild(nullptr, 0, cert.data(), cert.size());
    if (!n) return 0;
    Check(n > 1380 - 1 && n - 1380 < size);
    std::vector<char> out(n + 1, '#');
    Check(CertificateProfileBuild(out.data(), n - 1, cert.data(), cert.size()) == n);
    Check(out[0] == '#');
    Check(CertificateProfileBuild(out.data(), n, cert.data(), cert.size()) == n);
    Check(out[n] == '#');
    Check(!memcmp(out.data() + n - 9, "</plist>\n", 9));
    for (size_t i = 324; i < n - 1056; i++) Check(out[i] != '<' && out[i] != '&');
    return 0;
}
