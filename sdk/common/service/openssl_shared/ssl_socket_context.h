#pragma once
// One use of TLS or DTLS: the certificate, the protocol kind, the ALPN list and the client
// session cache, with an OpenSSL SSL_CTX per side built on first use or when a certificate is set.
#include <openssl/types.h>

#include <vector>

#include "sdk/common/service/openssl_shared/ssl.h"
#include "sdk/common/service/openssl_shared/ssl_session_cache.h"

class SSLSocketContext : public ISSLSocketContext {
public:
    explicit SSLSocketContext(IInstanceLog* log);
    ~SSLSocketContext() override;

    void SetDTLS(bool useSrtp) override;
    void SetServerCertificate(const byte* pem, size_t len, const char* hostName) override;
    void SetClientCertificate(const byte* pem, size_t len, const char* hostName) override;
    byte* GetCertificateFingerprint(size_t* len) override;
    void DisableDefaultCertificate() override;
    void SetALPNProcotols(const char** protocols) override;
    bool IsDTLS() override { return dtls; }

    // The SSL_CTX of one side, built on first use; null when it cannot be built.
    SSL_CTX* GetContext(bool server);
    bool UseSrtp() const { return useSrtp; }
    SSLClientSessionCache& Sessions() { return sessions; }
    void SetLog(IInstanceLog* l) { log = l; }

    // SNI callback of server contexts (arg: the SSLSocketContext).
    static int ServerNameCallback(SSL* ssl, int* alert, void* arg);

private:
    void SetCertificate(const char* what, const byte* pem, size_t len, const char* hostName, bool server);
    SSL_CTX* CreateNewSSLContext(bool server, const byte* pem, size_t len);
    bool UseDtlsCertificate(SSL_CTX* ctx, const byte* pem, size_t len);
    bool UseTlsCertificate(SSL_CTX* ctx, const byte* pem, size_t len);
    bool UseDefaultCertificate(SSL_CTX* ctx);

    IInstanceLog* log;
    byte* certificate;
    size_t certificateLen;
    byte* fingerprint;
    size_t fingerprintLen;
    bool dtls;
    bool useSrtp;
    bool useDefaultCertificate;
    SSL_CTX* clientContext;
    SSL_CTX* serverContext;
    std::vector<byte> alpnList;
    SSLClientSessionCache sessions;
};
