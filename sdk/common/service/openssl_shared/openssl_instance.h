#pragma once
// One TLS or DTLS connection: an OpenSSL SSL between two memory BIOs, driven step by step.
#include <openssl/types.h>

#include "sdk/common/service/openssl_shared/ssl.h"

class SSLSocketContext;

class OpenSSLInstance : public ISSLInstance {
public:
    // Takes ssl; the session key is copied (null counts as "").
    OpenSSLInstance(IInstanceLog* log, SSL* ssl, SSL_CTX* sslContext, bool server, const char* sessionKey,
                    SSLSocketContext* context);
    ~OpenSSLInstance() override;

    // Puts the memory BIOs in place; false when they cannot be made.
    bool AttachBuffers();

    int Handshake() override;
    int Shutdown() override;
    void MarkShutdown() override;
    int ReadDecoded(void* buf, size_t len) override;
    int ReadEncoded(void* buf, size_t len) override;
    int WriteDecoded(const void* buf, size_t len) override;
    int WriteEncoded(const void* buf, size_t len) override;
    bool DecodedDataPending() override;
    int EncodedDataPending() override;
    void SetMTU(unsigned mtu) override;
    void SetUserData(USSLSocketContext* user) override;
    void GetSelectedALPNProtocol(const byte** data, unsigned* len) override;
    bool DecodedDataReadable() override;

    const char* SessionKey() const { return sessionKey; }
    // The key under which the client session is cached.
    void SetCacheKey(const char* key);

private:
    int HandleSSLCallResult(int ret);

    IInstanceLog* log;
    SSL* ssl;
    BIO* inBuffer;
    BIO* outBuffer;
    SSL_CTX* sslContext;
    bool connected;
    bool server;
    char* sessionKey;
    char* cacheKey;
    SSLSocketContext* context;
};
