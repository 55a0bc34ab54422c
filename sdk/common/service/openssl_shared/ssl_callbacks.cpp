#include "sdk/common/service/openssl_shared/ssl_callbacks.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstring>

#include "sdk/common/log/debug.h"
#include "sdk/common/service/openssl_shared/openssl.h"
#include "sdk/common/service/openssl_shared/openssl_instance.h"

namespace SSLCallbacks {

static const char exportLabel[] = "EXTRACTOR-dtls_srtp";
static const size_t keyingMaterialLen = 60;

void AppsSslInfoCallback(const SSL* constSsl, int where, int ret)
{
    if (!(where & SSL_CB_HANDSHAKE_DONE)) return;
    SSL* ssl = (SSL*)constSsl;
    byte fingerprint[EVP_MAX_MD_SIZE];
    unsigned fingerprintLen = 0;
    bool haveFingerprint = false;
    X509* peer = SSL_get1_peer_certificate(ssl);
    if (peer) {
        int r = X509_digest(peer, EVP_sha256(), fingerprint, &fingerprintLen);
        if (r != 1 || fingerprintLen != 32) {
            Debug::Instance()->Printf("SSLSocketContext::AppsSslInfoCallback Failed to get fingerprint for client certificate %d %d",
                                      r, (int)fingerprintLen);
        }
        else haveFingerprint = true;
        X509_free(peer);
    }
    SRTP_PROTECTION_PROFILE* profile = SSL_get_selected_srtp_profile(ssl);
    byte material[keyingMaterialLen];
    int r = SSL_export_keying_material(ssl, material, sizeof(material), exportLabel, sizeof(exportLabel) - 1,
                                       nullptr, 0, 0);
    if (r != 1) {
        Debug::Instance()->Printf("SSLSocketContext::AppsSslInfoCallback SSL_export_keying_material failed %d", r);
        return;
    }
    USSLSocketContext* user = (USSLSocketContext*)SSL_get_app_data(ssl);
    if (user) {
        user->ExtractSrtpKeys(material, profile ? profile->name : nullptr, haveFingerprint ? fingerprint : nullptr,
                              haveFingerprint ? 32 : 0);
    }
    OPENSSL_cleanse(material, sizeof(material));
}

static bool MakeCookie(SSL* ssl, unsigned char* cookie, unsigned int* len)
{
    OpenSSL* provider = GetOpenSSL();
    OpenSSLInstance* instance = (OpenSSLInstance*)SSL_get_ex_data(ssl, provider->InstanceIndex());
    if (!instance) return false;
    const char* key = instance->SessionKey();
    return HMAC(EVP_sha1(), provider->CookieSecret(), 16, (const unsigned char*)key, strlen(key), cookie, len) !=
           nullptr;
}

int GenerateCookie(SSL* ssl, unsigned char* cookie, unsigned int* len)
{
    return MakeCookie(ssl, cookie, len) ? 1 : 0;
}

int VerifyCookie(SSL* ssl, const unsigned char* cookie, unsigned int len)
{
    unsigned char expected[EVP_MAX_MD_SIZE];
    unsigned int expectedLen = 0;
    if (MakeCookie(ssl, expected, &expectedLen) && len == expectedLen && CRYPTO_memcmp(cookie, expected, len) == 0) return 1;
    Debug::Instance()->Printf("Verify cookie failed!");
    return 0;
}

int AcceptAnyCertificate(int ok, X509_STORE_CTX* store)
{
    return 1;
}

}  // namespace SSLCallbacks
