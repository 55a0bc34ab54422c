#pragma once
// The one provider object behind GetSSLProvider, with its default context and the process-wide
// settings (default certificate file, cookie secret, organisation of self-signed certificates).
#include <openssl/types.h>

#include <string>

#include "sdk/common/service/openssl_shared/ssl.h"
#include "sdk/common/service/openssl_shared/ssl_socket_context.h"

class OpenSSL : public ISSLProvider {
public:
    OpenSSL();
    ~OpenSSL();

    byte* CertificateFingerprint(IInstanceLog* log, const byte* pem, size_t len, size_t* outLen, int hash) override;
    byte* CreateCertificate(IInstanceLog* log, size_t* outLen, int type) override;
    ISSLSocketContext* CreateSSLSocketContext(IInstanceLog* log) override;
    ISSLInstance* CreateSSLInstance(IInstanceLog* log, bool server, const char* sessionKey,
                                    ISSLSocketContext* context, const char* serverName) override;
    int ValidateCertificate(IInstanceLog* log, const byte* pem, int len, CertificateInfo* info, bool keyRequired,
                            bool verifyChain) override;
    bool CreateCertificateSigningRequest(IInstanceLog* log, CertificateRequest* request) override;
    byte* PemToDer(IInstanceLog* log, const char* pem, size_t* outLen) override;
    char* DerToPem(IInstanceLog* log, const byte* der, size_t len) override;
    void SetDefaultClientCertificate(IInstanceLog* log, const byte* pem, size_t len) override;

    // Certificate and key used by contexts that have none of their own.
    void SetDefaultCertificateFile(const char* path) { defaultCertificateFile = path ? path : ""; }
    const char* DefaultCertificateFile() const { return defaultCertificateFile.c_str(); }
    // Organisation (O) in the subject of self-signed certificates.
    void SetCertificateOrganisation(const char* name) { organisation = name ? name : ""; }
    const char* CertificateOrganisation() const { return organisation.c_str(); }

    // First certificate of pem with its public key (and with keyRequired the private key);
    // 0 to 3 as ValidateCertificate. The caller frees what the out parameters hold.
    static int ParseCertificate(IInstanceLog* log, const byte* pem, size_t len, BIO** bio, X509** cert,
                                EVP_PKEY** publicKey, EVP_PKEY** privateKey, bool keyRequired);

    const byte* CookieSecret() const { return cookieSecret; }
    // SSL application-data index that holds the OpenSSLInstance (slot 0 holds the user).
    int InstanceIndex() const { return instanceIndex; }

private:
    SSLSocketContext defaultContext;
    std::string defaultCertificateFile;
    std::string organisation;
    byte cookieSecret[16];
    int instanceIndex;
};

// The provider as its concrete class, for the contexts and instances.
OpenSSL* GetOpenSSL();
