#include "sdk/common/service/openssl_shared/openssl.h"

#include <arpa/inet.h>
#include <openssl/conf.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <string>

#include "sdk/common/log/instance_log.h"
#include "sdk/common/service/openssl_shared/openssl_error.h"
#include "sdk/common/service/openssl_shared/openssl_instance.h"
#include "sdk/common/service/openssl_shared/ssl_callbacks.h"

static const char* initialCertificateFile = "/home/root/ssl_cert/server.pem";
static const char* initialOrganisation = "Hublio";

OpenSSL* GetOpenSSL()
{
    // Constructed once, safely against concurrent first calls; destroyed at process exit.
    static OpenSSL provider;
    return &provider;
}

ISSLProvider* GetSSLProvider()
{
    return GetOpenSSL();
}

OpenSSL::OpenSSL()
    : defaultContext(nullptr), defaultCertificateFile(initialCertificateFile), organisation(initialOrganisation)
{
    OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr);
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    OPENSSL_init_ssl(0, nullptr);
    instanceIndex = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    RAND_bytes(cookieSecret, sizeof(cookieSecret));
}

OpenSSL::~OpenSSL()
{
    CONF_modules_unload(1);
    OPENSSL_cleanse(cookieSecret, sizeof(cookieSecret));
}

ISSLSocketContext* OpenSSL::CreateSSLSocketContext(IInstanceLog* log)
{
    return new SSLSocketContext(log);
}

void OpenSSL::SetDefaultClientCertificate(IInstanceLog* log, const byte* pem, size_t len)
{
    if (log) defaultContext.SetLog(log);
    defaultContext.SetClientCertificate(pem, len, nullptr);
}

static bool IsIpLiteral(const char* name)
{
    byte addr[16];
    return inet_pton(AF_INET, name, addr) == 1 || inet_pton(AF_INET6, name, addr) == 1;
}

ISSLInstance* OpenSSL::CreateSSLInstance(IInstanceLog* log, bool server, const char* sessionKey,
                                         ISSLSocketContext* ctx, const char* serverName)
{
    SSLSocketContext* context = ctx ? static_cast<SSLSocketContext*>(ctx) : &defaultContext;
    SSL_CTX* sslContext = context->GetContext(server);
    if (!sslContext) return nullptr;
    SSL* ssl = SSL_new(sslContext);
    OpenSSLInstance* instance = ssl ? new OpenSSLInstance(log, ssl, sslContext, server, sessionKey, context) : nullptr;
    if (!instance || !instance->AttachBuffers()) {
        OpenSSLError e;
        InstanceLogPrintf(log, SSL_LOG_FLAG, "OpenSSL::CreateSSLInstance server:%s failed:%s", server ? "true" : "false",
                          e.Text());
        delete instance;
        return nullptr;
    }
    SSL_set_ex_data(ssl, instanceIndex, instance);
    bool dtls = context->IsDTLS();
    bool named = serverName && serverName[0];
    if (dtls) SSL_set_verify(ssl, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, SSLCallbacks::AcceptAnyCertificate);
    else if (server) SSL_set_verify(ssl, SSL_VERIFY_NONE, nullptr);
    else {
        SSL_set_verify(ssl, SSL_VERIFY_PEER, nullptr);
        // An address literal is no host name: checked against the certificate's IP entries.
        if (named && IsIpLiteral(serverName)) X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), serverName);
        else if (named) SSL_set1_host(ssl, serverName);
    }
    if (server) {
        if (dtls) SSL_set_options(ssl, SSL_OP_COOKIE_EXCHANGE);
        SSL_set_accept_state(ssl);
        return instance;
    }
    if (named && !IsIpLiteral(serverName)) SSL_set_tlsext_host_name(ssl, serverName);
    // A session is only offered again to the same server name at the same address.
    std::string cacheKey = std::string(sessionKey ? sessionKey : "") + "|" + (named ? serverName : "");
    instance->SetCacheKey(cacheKey.c_str());
    if (!dtls) {
        if (SSL_SESSION* session = context->Sessions().Take(cacheKey.c_str())) {
            SSL_set_session(ssl, session);
            SSL_SESSION_free(session);
        }
    }
    SSL_set_connect_state(ssl);
    return instance;
}
