#pragma once
// Test helper: certificates made directly with OpenSSL (a CA, leaves it signs, expired ones),
// as PEM texts.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <string>

struct TestKey {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    ~TestKey() { EVP_PKEY_free(key); }
    std::string Pem() const
    {
        BIO* b = BIO_new(BIO_s_mem());
        PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr);
        char* p = nullptr;
        long n = BIO_get_mem_data(b, &p);
        std::string s(p, (size_t)n);
        BIO_free(b);
        return s;
    }
};

struct TestCert {
    X509* cert = X509_new();
    ~TestCert() { X509_free(cert); }
    std::string Pem() const
    {
        BIO* b = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(b, cert);
        char* p = nullptr;
        long n = BIO_get_mem_data(b, &p);
        std::string s(p, (size_t)n);
        BIO_free(b);
        return s;
    }
};

inline void TestAddExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509V3_set_ctx_nodb(&ctx);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for cn with key, signed by issuerKey (self-signed when issuer is null), valid
// from `from` to `to` seconds relative to now, with optional subject alternative names.
inline void TestMakeCert(TestCert& out, const char* cn, const TestKey& key, const TestCert* issuer,
                         const TestKey& issuerKey, long from, long to, const char* altNames, bool ca, long serial)
{
    X509* c = out.cert;
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
    X509_gmtime_adj(X509_getm_notBefore(c), from);
    X509_gmtime_adj(X509_getm_notAfter(c), to);
    X509_set_pubkey(c, key.key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(c), "CN", MBSTRING_ASC, (const unsigned char*)cn, -1, -1, 0);
    X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer->cert) : X509_get_subject_name(c));
    X509* issuerCert = issuer ? issuer->cert : c;
    if (ca) TestAddExtension(c, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
    if (altNames) TestAddExtension(c, issuerCert, NID_subject_alt_name, altNames);
    X509_sign(c, issuerKey.key, EVP_sha256());
}

// A CA and a leaf it signed for "localhost" and 127.0.0.1.
struct TestChain {
    TestKey caKey, leafKey;
    TestCert ca, leaf;
    TestChain(const char* altNames = "DNS:localhost,IP:127.0.0.1")
    {
        TestMakeCert(ca, "Test CA", caKey, nullptr, caKey, -3600, 86400, nullptr, true, 1);
        TestMakeCert(leaf, "localhost", leafKey, &ca, caKey, -3600, 86400, altNames, false, 2);
    }
    // Leaf, its key and the CA: what a server is configured with.
    std::string ServerPem() const { return leaf.Pem() + leafKey.Pem() + ca.Pem(); }
};
