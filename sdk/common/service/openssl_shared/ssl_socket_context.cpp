#include "sdk/common/service/openssl_shared/ssl_socket_context.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdlib>
#include <cstring>

#include "sdk/common/log/debug.h"
#include "sdk/common/log/debug_assert.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/service/openssl_shared/openssl.h"
#include "sdk/common/service/openssl_shared/openssl_error.h"
#include "sdk/common/service/openssl_shared/ssl_callbacks.h"

static const char* cipherList = "kEECDH:kEDH:RSA:!MD5:!RC4:!DES:!EXPORT:!NULL:!CAMELLIA:!SEED:!IDEA:!3DES:!DSS:!ADH";
static const char* srtpProfiles = "SRTP_AES128_CM_SHA1_80:SRTP_AES128_CM_SHA1_32";

SSLSocketContext::SSLSocketContext(IInstanceLog* log)
    : log(log), certificate(nullptr), certificateLen(0), fingerprint(nullptr), fingerprintLen(0), dtls(false),
      useSrtp(false), useDefaultCertificate(true), clientContext(nullptr), serverContext(nullptr)
{
}

SSLSocketContext::~SSLSocketContext()
{
    if (clientContext) SSL_CTX_free(clientContext);
    if (serverContext) SSL_CTX_free(serverContext);
    free(certificate);
    free(fingerprint);
}

void SSLSocketContext::SetDTLS(bool srtp)
{
    dtls = true;
    useSrtp = srtp;
}

void SSLSocketContext::SetServerCertificate(const byte* pem, size_t len, const char* hostName)
{
    SetCertificate("SetServerCertificate", pem, len, hostName, true);
}

void SSLSocketContext::SetClientCertificate(const byte* pem, size_t len, const char* hostName)
{
    SetCertificate("SetClientCertificate", pem, len, hostName, false);
}

void SSLSocketContext::SetCertificate(const char* what, const byte* pem, size_t len, const char* hostName, bool server)
{
    InstanceLogPrintf(log, SSL_LOG_FLAG, "SSLSocketContext::%s certLen:%u hostName:%s", what, (unsigned)len,
                      hostName ? hostName : "");
    free(certificate);
    free(fingerprint);
    certificate = nullptr;
    certificateLen = 0;
    fingerprint = nullptr;
    fingerprintLen = 0;
    bool data = pem && len;
    if (data) {
        certificate = (byte*)malloc(len);
        memcpy(certificate, pem, len);
        certificateLen = len;
        fingerprint = GetOpenSSL()->CertificateFingerprint(log, pem, len, &fingerprintLen, CERT_HASH_SHA256);
        if (!fingerprint) fingerprintLen = 0;
    }
    SSL_CTX*& side = server ? serverContext : clientContext;
    if (side) SSL_CTX_free(side);
    side = data ? CreateNewSSLContext(server, pem, len) : nullptr;
}

byte* SSLSocketContext::GetCertificateFingerprint(size_t* len)
{
    if (!fingerprint) return nullptr;
    *len = fingerprintLen;
    return fingerprint;
}

void SSLSocketContext::DisableDefaultCertificate()
{
    useDefaultCertificate = false;
}

void SSLSocketContext::SetALPNProcotols(const char** protocols)
{
    if (!protocols || !protocols[0]) ASSERT("SSLSocketContext::SetALPNProcotols you must hand at least one protocol if you use ALPN");
    std::vector<byte> list;
    for (const char** p = protocols; *p; p++) {
        size_t n = strlen(*p);
        if (n == 0) {
            InstanceLogPrintf(log, SSL_LOG_FLAG, "TLSSocket::SetALPNProcotols found empty item - ignoring.");
            continue;
        }
        if (n > 255) {
            InstanceLogPrintf(log, SSL_LOG_FLAG,
                              "TLSSocket::SetALPNProcotols the item '%s' is longer then 255 bytes which isn't allowed - will be ignored.",
                              *p);
            continue;
        }
        list.push_back((byte)n);
        list.insert(list.end(), (const byte*)*p, (const byte*)*p + n);
    }
    alpnList = list;
    for (SSL_CTX* ctx : {clientContext, serverContext}) {
        if (ctx) SSL_CTX_set_alpn_protos(ctx, alpnList.data(), (unsigned)alpnList.size());
    }
}

SSL_CTX* SSLSocketContext::GetContext(bool server)
{
    SSL_CTX*& side = server ? serverContext : clientContext;
    if (!side) side = CreateNewSSLContext(server, nullptr, 0);
    return side;
}

bool SSLSocketContext::UseDtlsCertificate(SSL_CTX* ctx, const byte* pem, size_t len)
{
    BIO* bio = BIO_new_mem_buf(pem, (int)len);
    if (!bio) {
        OpenSSLError e;
        InstanceLogPrintf(log, SSL_LOG_FLAG, "OpenSSL::CreateNewSSLContext BIO_new_mem_buf failed: %s", e.Text());
        return false;
    }
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = nullptr;
    bool ok = false;
    if (!cert) {
        OpenSSLError e;
        InstanceLogPrintf(log, SSL_LOG_FLAG, "OpenSSL::CreateNewSSLContext reading certificate failed: %s", e.Text());
    }
    else {
        BIO_reset(bio);
        key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
        if (!key) {
            OpenSSLError e;
            InstanceLogPrintf(log, SSL_LOG_FLAG, "OpenSSL::CreateNewSSLContext reading private key failed: %s", e.Text());
        }
        else if (SSL_CTX_use_certificate(ctx, cert) != 1 || SSL_CTX_use_PrivateKey(ctx, key) != 1 ||
                 SSL_CTX_check_private_key(ctx) != 1) {
            OpenSSLError e;
            InstanceLogPrintf(log, SSL_LOG_FLAG, "OpenSSL::CreateNewSSLContext using certificate/key failed: %s", e.Text());
        }
        else {
            SSL_CTX_set_read_ahead(ctx, 1);
            SSL_CTX_set_cookie_generate_cb(ctx, SSLCallbacks::GenerateCookie);
            SSL_CTX_set_cookie_verify_cb(ctx, SSLCallbacks::VerifyCookie);
            ok = true;
        }
    }
    EVP_PKEY_free(key);
    X509_free(cert);
    BIO_free(bio);
    return ok;
}

bool SSLSocketContext::UseTlsCertificate(SSL_CTX* ctx, const byte* pem, size_t len)
{
    BIO* bio = nullptr;
    X509* cert = nullptr;
    EVP_PKEY* publicKey = nullptr;
    EVP_PKEY* privateKey = nullptr;
    bool ok = false;
    if (OpenSSL::ParseCertificate(log, pem, len, &bio, &cert, &publicKey, &privateKey, true) != CERT_VALID ||
        SSL_CTX_use_certificate(ctx, cert) != 1 || SSL_CTX_use_PrivateKey(ctx, privateKey) != 1 ||
        SSL_CTX_check_private_key(ctx) != 1) {
        OpenSSLError e;
        Debug::Instance()->Printf("SSLSocketContext::CreateNewSSLContext using certificate failed privateKey:%p error:%s",
                                  (void*)privateKey, e.Text());
    }
    else {
        // The rest of the chain as the store builds it from the given certificates, leaf left out.
        X509_STORE* store = X509_STORE_new();
        STACK_OF(X509_INFO)* infos = PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr);
        for (int i = 0; infos && i < sk_X509_INFO_num(infos); i++) {
            X509_INFO* info = sk_X509_INFO_value(infos, i);
            if (info->x509) X509_STORE_add_cert(store, info->x509);
        }
        X509_STORE_CTX* storeCtx = X509_STORE_CTX_new();
        STACK_OF(X509)* chain = sk_X509_new_null();
        if (storeCtx && X509_STORE_CTX_init(storeCtx, store, cert, nullptr) == 1) {
            X509_STORE_CTX_set_purpose(storeCtx, X509_PURPOSE_ANY);
            X509_verify_cert(storeCtx);
            STACK_OF(X509)* built = X509_STORE_CTX_get0_chain(storeCtx);
            for (int i = 0; built && i < sk_X509_num(built); i++) {
                X509* c = sk_X509_value(built, i);
                if (X509_cmp(c, cert) != 0) sk_X509_push(chain, c);
            }
        }
        ok = SSL_CTX_set1_chain(ctx, chain) == 1;
        if (!ok) Debug::Instance()->Printf("SSLSocketContext::CreateNewSSLContext SSL_CTX_set1_chain failed");
        sk_X509_free(chain);
        X509_STORE_CTX_free(storeCtx);
        sk_X509_INFO_pop_free(infos, X509_INFO_free);
        X509_STORE_free(store);
    }
    EVP_PKEY_free(privateKey);
    EVP_PKEY_free(publicKey);
    X509_free(cert);
    BIO_free(bio);
    return ok;
}

bool SSLSocketContext::UseDefaultCertificate(SSL_CTX* ctx)
{
    const char* file = GetOpenSSL()->DefaultCertificateFile();
    return SSL_CTX_use_certificate_file(ctx, file, SSL_FILETYPE_PEM) == 1 &&
           SSL_CTX_use_PrivateKey_file(ctx, file, SSL_FILETYPE_PEM) == 1 && SSL_CTX_check_private_key(ctx) == 1;
}

SSL_CTX* SSLSocketContext::CreateNewSSLContext(bool server, const byte* pem, size_t len)
{
    const SSL_METHOD* method = dtls ? (server ? DTLS_server_method() : DTLS_client_method())
                                    : (server ? TLS_server_method() : TLS_client_method());
    SSL_CTX* ctx = SSL_CTX_new(method);
    bool ok = ctx != nullptr;
    if (ok && dtls) SSL_CTX_set_info_callback(ctx, SSLCallbacks::AppsSslInfoCallback);
    ok = ok && SSL_CTX_set_cipher_list(ctx, cipherList) == 1 && SSL_CTX_set_default_verify_paths(ctx) == 1;
    if (ok) {
        SSL_CTX_set_security_level(ctx, 1);
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_options(ctx, SSL_OP_NO_SSLv3);
        if (!alpnList.empty()) SSL_CTX_set_alpn_protos(ctx, alpnList.data(), (unsigned)alpnList.size());
        SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
        // DTLS peers agree on P-256 for the key exchange.
        if (dtls) ok = SSL_CTX_set1_groups_list(ctx, "P-256") == 1;
    }
    // set_tlsext_use_srtp answers 0 on success.
    if (ok && useSrtp) ok = SSL_CTX_set_tlsext_use_srtp(ctx, srtpProfiles) == 0;
    if (ok && server) {
        SSL_CTX_set_tlsext_servername_callback(ctx, ServerNameCallback);
        SSL_CTX_set_tlsext_servername_arg(ctx, this);
    }
    if (ok && pem && dtls) {
        // Failures here have logged their own line.
        if (!UseDtlsCertificate(ctx, pem, len)) {
            SSL_CTX_free(ctx);
            return nullptr;
        }
    }
    else if (ok && pem) ok = UseTlsCertificate(ctx, pem, len);
    else if (ok && useDefaultCertificate) ok = UseDefaultCertificate(ctx);
    if (!ok) {
        OpenSSLError e;
        InstanceLogPrintf(log, SSL_LOG_FLAG, "OpenSSL::CreateNewSSLContext server:%s failed:%s (%p,%d)",
                          server ? "true" : "false", e.Text(), (const void*)pem, (int)len);
        if (ctx) SSL_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

int SSLSocketContext::ServerNameCallback(SSL* ssl, int* alert, void* arg)
{
    SSLSocketContext* context = (SSLSocketContext*)arg;
    const char* name = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name);
    InstanceLogPrintf(context->log, SSL_LOG_FLAG, "SSLSocketContext::ServerNameCallback serverName:%s", name ? name : "");
    if (!context->serverContext) return SSL_TLSEXT_ERR_ALERT_FATAL;
    // The usual case is the context the connection was made from; resetting its options then
    // would only lose the per-connection ones (the DTLS cookie exchange).
    if (SSL_get_SSL_CTX(ssl) == context->serverContext) return SSL_TLSEXT_ERR_OK;
    SSL_set_SSL_CTX(ssl, context->serverContext);
    SSL_clear_options(ssl, SSL_get_options(ssl));
    SSL_set_options(ssl, SSL_CTX_get_options(context->serverContext));
    return SSL_TLSEXT_ERR_OK;
}
