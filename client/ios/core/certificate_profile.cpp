#include <cstring>

#include "client/ios/core/certificate_file.h"

namespace {

constexpr char beginMarker[] = "-----BEGIN CERTIFICATE-----";
constexpr char endMarker[] = "-----END CERTIFICATE-----";

constexpr char profileHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- A configuration profile with one root-certificate payload: the certificate of the web server. -->\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    "\t<key>PayloadContent</key>\n"
    "\t<array>\n"
    "\t\t<dict>\n"
    "\t\t\t<key>PayloadCertificateFileName</key>\n"
    "\t\t\t<string>cert.pem</string>\n"
    "\t\t\t<key>PayloadContent</key>\n"
    "\t\t\t<data>";

constexpr char profileTail[] =
    "</data>\n"
    "\t\t\t<key>PayloadDescription</key>\n"
    "\t\t\t<string>Adds the root certificate that the local hublio web server uses</string>\n"
    "\t\t\t<key>PayloadDisplayName</key>\n"
    "\t\t\t<string>hublio root certificate</string>\n"
    "\t\t\t<key>PayloadIdentifier</key>\n"
    "\t\t\t<string>com.apple.security.root.8f2c61d4-3b7a-4e90-a1c5-6d0e9b27f413</string>\n"
    "\t\t\t<key>PayloadType</key>\n"
    "\t\t\t<string>com.apple.security.root</string>\n"
    "\t\t\t<key>PayloadUUID</key>\n"
    "\t\t\t<string>8F2C61D4-3B7A-4E90-A1C5-6D0E9B27F413</string>\n"
    "\t\t\t<key>PayloadVersion</key>\n"
    "\t\t\t<integer>1</integer>\n"
    "\t\t</dict>\n"
    "\t</array>\n"
    "\t<key>PayloadDescription</key>\n"
    "\t<string>Lets this computer trust the certificate of the local hublio web server</string>\n"
    "\t<key>PayloadDisplayName</key>\n"
    "\t<string>hublio certificate</string>\n"
    "\t<key>PayloadIdentifier</key>\n"
    "\t<string>org.hublio.plugin.certificate</string>\n"
    "\t<key>PayloadRemovalDisallowed</key>\n"
    "\t<false/>\n"
    "\t<key>PayloadType</key>\n"
    "\t<string>Configuration</string>\n"
    "\t<key>PayloadUUID</key>\n"
    "\t<string>3E5B0A97-C41F-4D62-B8E3-1F7A6C29D850</string>\n"
    "\t<key>PayloadVersion</key>\n"
    "\t<integer>1</integer>\n"
    "</dict>\n"
    "</plist>\n";

constexpr size_t headLength = sizeof profileHead - 1;
constexpr size_t tailLength = sizeof profileTail - 1;
static_assert(headLength == 324 && tailLength == 1056, "the profile's frame has a fixed size");

// The first place of what within [from, end), or null.
const char* Find(const char* from, const char* end, const char* what, size_t n)
{
    for (const char* p = from; end - p >= static_cast<ptrdiff_t>(n); p++)
        if (!memcmp(p, what, n)) return p;
    return nullptr;
}

// The body goes into XML unescaped, so it may hold nothing that XML would read as markup.
bool IsBase64Body(const char* p, const char* end)
{
    for (; p < end; p++) {
        char c = *p;
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                  c == '/' || c == '=' || c == '\n' || c == '\r';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

size_t CertificateProfileBuild(char* dest, size_t capacity, const char* cert, size_t len)
{
    if (!cert) return 0;
    const char* end = cert + len;
    const char* begin = Find(cert, end, beginMarker, sizeof beginMarker - 1);
    if (!begin) return 0;
    const char* body = begin + sizeof beginMarker - 1;
    const char* bodyEnd = Find(body, end, endMarker, sizeof endMarker - 1);
    if (!bodyEnd || !IsBase64Body(body, bodyEnd)) return 0;
    size_t bodyLength = static_cast<size_t>(bodyEnd - body);
    size_t total = headLength + bodyLength + tailLength;
    if (dest && capacity >= total) {
        memcpy(dest, profileHead, headLength);
        memcpy(dest + headLength, body, bodyLength);
        memcpy(dest + headLength + bodyLength, profileTail, tailLength);
    }
    return total;
}
