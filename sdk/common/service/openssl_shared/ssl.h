#pragma once
// The process-wide TLS and DTLS provider (GetSSLProvider): socket contexts, connection instances
// that work over memory buffers and never touch a socket, and the certificate operations.
// Everything except GetSSLProvider itself runs on the event-loop thread. Buffers handed out are
// plain heap memory that the caller frees with free().
#include <deque>
#include <string>
#include <vector>

#include "sdk/common/base/types.h"
#include "sdk/common/socket/socket.h"

class IInstanceLog;

// Results of ISSLInstance operations that can fail (positive values are byte counts).
enum : int {
    SSL_RESULT_DONE = 0,        // handshake finished
    SSL_RESULT_WANT_READ = -1,  // more input needed
    SSL_RESULT_WANT_WRITE = -2, // output must be drained
    SSL_RESULT_ERROR = -3,
    SSL_RESULT_CLOSED = -4,
};

// Results of ValidateCertificate.
enum : int {
    CERT_VALID = 0,
    CERT_UNREADABLE = 1,
    CERT_NO_PUBLIC_KEY = 2,
    CERT_NO_PRIVATE_KEY = 3,
    CERT_CHAIN_INVALID = 4,
    CERT_KEY_MISMATCH = 5,
};

// Hash numbers of CertificateFingerprint.
enum : int {
    CERT_HASH_MD5 = 0,
    CERT_HASH_SHA1 = 1,
    CERT_HASH_SHA224 = 2,
    CERT_HASH_SHA256 = 3,
    CERT_HASH_SHA384 = 4,
    CERT_HASH_SHA512 = 5,
};

// Details of a certificate, filled by ValidateCertificate. Every text is a heap C string owned
// by the record; a filled field replaces (and frees) the previous value.
class CertificateInfo {
public:
    CertificateInfo() {}
    CertificateInfo(const CertificateInfo&) = delete;
    CertificateInfo& operator=(const CertificateInfo&) = delete;
    ~CertificateInfo();

    char* subject = nullptr;
    char* issuer = nullptr;
    char* fingerprint = nullptr;  // SHA-256, lower-case hexadecimal
    char* signatureAlgorithm = nullptr;
    u32 keyBits = 0;
    u64 notBefore = 0;  // milliseconds since 1970, 0 when not convertible
    u64 notAfter = 0;
    std::vector<char*> chain;  // PEM of every certificate of the input (chain verification only)
    std::vector<char*> dnsNames;
    std::vector<char*> ipAddresses;
};

// Input and output of CreateCertificateSigningRequest.
class CertificateRequest {
public:
    CertificateRequest() {}
    CertificateRequest(const CertificateRequest&) = delete;
    CertificateRequest& operator=(const CertificateRequest&) = delete;
    virtual ~CertificateRequest();
    // RSA key size: 4096 and 3072 are taken, anything else gives 2048.
    virtual unsigned GetKeyBits() = 0;
    virtual const char* GetCommonName() = 0;

    char* privateKeyPem = nullptr;  // output
    char* csrPem = nullptr;         // output
    // Subject alternative names in OpenSSL's general-name syntax ("DNS:host", "IP:1.2.3.4").
    std::deque<std::string> dnsNames;
};

class ICertificates {
public:
    // Digest of the first certificate of the PEM (without PEM: of the default certificate
    // file) in a heap buffer with *outLen its size, or null.
    virtual byte* CertificateFingerprint(IInstanceLog* log, const byte* pem, size_t len, size_t* outLen,
                                         int hash) = 0;
    // A new self-signed certificate followed by its private key, both PEM, no terminator; *outLen
    // is the total length. Type 0 is the only type.
    virtual byte* CreateCertificate(IInstanceLog* log, size_t* outLen, int type) = 0;
};

class ISSLInstance;

class ISSLProvider : public ICertificates {
public:
    // A new TLS context that may use the default certificate; the caller deletes it.
    virtual ISSLSocketContext* CreateSSLSocketContext(IInstanceLog* log) = 0;
    // Null context: the provider's default context. The caller deletes the instance before the
    // context. sessionKey is the peer's address (client session cache, DTLS cookie).
    virtual ISSLInstance* CreateSSLInstance(IInstanceLog* log, bool server, const char* sessionKey,
                                            ISSLSocketContext* context, const char* serverName) = 0;
    // One of the CERT_* results.
    virtual int ValidateCertificate(IInstanceLog* log, const byte* pem, int len, CertificateInfo* info,
                                    bool keyRequired, bool verifyChain) = 0;
    virtual bool CreateCertificateSigningRequest(IInstanceLog* log, CertificateRequest* request) = 0;
    virtual byte* PemToDer(IInstanceLog* log, const char* pem, size_t* outLen) = 0;
    virtual char* DerToPem(IInstanceLog* log, const byte* der, size_t len) = 0;
    virtual void SetDefaultClientCertificate(IInstanceLog* log, const byte* pem, size_t len) = 0;

protected:
    ~ISSLProvider() = default;
};

// Told of every completed DTLS handshake of an instance whose user it is.
class USSLSocketContext {
public:
    // 60 bytes (RFC 5764: client key, server key, client salt, server salt); profile null when no
    // SRTP profile was negotiated; fingerprint the peer certificate's SHA-256 (null and 0 when
    // none). Must not delete the instance.
    virtual void ExtractSrtpKeys(const byte* keyingMaterial, const char* profile, const byte* peerFingerprint,
                                 size_t peerFingerprintLen) = 0;

protected:
    ~USSLSocketContext() = default;
};

// One TLS or DTLS connection over two memory buffers: the owner writes received bytes with
// WriteEncoded, drives Handshake, and sends what ReadEncoded yields.
class ISSLInstance {
public:
    // A client instance stores its session in the context's cache.
    virtual ~ISSLInstance() {}
    // 1 when already connected, else one handshake step (SSL_RESULT_*).
    virtual int Handshake() = 0;
    // 0: close notification written; 1: shutdown complete; negative: SSL_RESULT_*.
    virtual int Shutdown() = 0;
    // Marks the connection shut down both ways without writing anything.
    virtual void MarkShutdown() = 0;
    virtual int ReadDecoded(void* buf, size_t len) = 0;
    virtual int ReadEncoded(void* buf, size_t len) = 0;
    virtual int WriteDecoded(const void* buf, size_t len) = 0;
    virtual int WriteEncoded(const void* buf, size_t len) = 0;
    virtual bool DecodedDataPending() = 0;
    virtual int EncodedDataPending() = 0;
    virtual void SetMTU(unsigned mtu) = 0;
    virtual void SetUserData(USSLSocketContext* user) = 0;
    virtual void GetSelectedALPNProtocol(const byte** data, unsigned* len) = 0;
    // Application data can be read now; records without any (a close notification) are taken
    // on the way.
    virtual bool DecodedDataReadable() = 0;
};

// The provider of the process, made on the first call (safe against concurrent first calls).
ISSLProvider* GetSSLProvider();
