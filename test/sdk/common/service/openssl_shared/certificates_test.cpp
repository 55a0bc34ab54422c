#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "sdk/common/service/openssl_shared/openssl.h"
#include "test/sdk/common/logged_lines.h"
#include "test/sdk/common/service/openssl_shared/test_certs.h"

namespace {

const byte* Bytes(const std::string& s)
{
    return (const byte*)s.data();
}

X509* ReadCert(const std::string& pem)
{
    BIO* b = BIO_new_mem_buf(pem.data(), (int)pem.size());
    X509* c = PEM_read_bio_X509(b, nullptr, nullptr, nullptr);
    BIO_free(b);
    return c;
}

std::string NewSelfSigned()
{
    size_t len = 0;
    byte* p = GetSSLProvider()->CreateCertificate(nullptr, &len, 0);
    std::string s = p ? std::string((const char*)p, len) : "";
    free(p);
    return s;
}

TEST(Fingerprint, DigestSizesByHashNumber)
{
    TestChain chain;
    std::string pem = chain.leaf.Pem();
    struct {
        int hash;
        const EVP_MD* md;
    } cases[] = {{0, EVP_md5()},    {1, EVP_sha1()},   {2, EVP_sha224()},
                 {3, EVP_sha256()}, {4, EVP_sha384()}, {5, EVP_sha512()}};
    for (auto& c : cases) {
        size_t len = 0;
        byte* fp = GetSSLProvider()->CertificateFingerprint(nullptr, Bytes(pem), pem.size(), &len, c.hash);
        ASSERT_NE(fp, nullptr) << c.hash;
        byte expected[EVP_MAX_MD_SIZE];
        unsigned n = 0;
        X509_digest(chain.leaf.cert, c.md, expected, &n);
        EXPECT_EQ(len, n);
        EXPECT_EQ(0, memcmp(fp, expected, n));
        free(fp);
    }
}

TEST(Fingerprint, UnknownHashLogsOnceAndYieldsNull)
{
    TestChain chain;
    std::string pem = chain.leaf.Pem();
    size_t len = 77;
    LoggedLines lines;
    EXPECT_EQ(GetSSLProvider()->CertificateFingerprint(nullptr, Bytes(pem), pem.size(), &len, 6), nullptr);
    std::vector<std::string> logged = lines.Take();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("OpenSSL::CertificateFingerprintError unsupported method"), std::string::npos);
    EXPECT_EQ(len, 77u);
}

TEST(Fingerprint, DefaultFileMissingOrGarbageYieldsNull)
{
    OpenSSL* p = GetOpenSSL();
    std::string saved = p->DefaultCertificateFile();
    p->SetDefaultCertificateFile("/nonexistent/hublio/server.pem");
    size_t len = 0;
    EXPECT_EQ(p->CertificateFingerprint(nullptr, nullptr, 0, &len, 3), nullptr);
    p->SetDefaultCertificateFile(saved.c_str());
    std::string junk = "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n";
    EXPECT_EQ(p->CertificateFingerprint(nullptr, Bytes(junk), junk.size(), &len, 3), nullptr);
}

TEST(CreateCertificate, SelfSignedTenYearsWithKey)
{
    std::string a = NewSelfSigned();
    usleep(2000);
    std::string b = NewSelfSigned();
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a.find("-----BEGIN CERTIFICATE-----"), std::string::npos);
    EXPECT_NE(a.find("-----BEGIN PRIVATE KEY-----"), std::string::npos);
    X509* ca = ReadCert(a);
    X509* cb = ReadCert(b);
    ASSERT_TRUE(ca && cb);
    EXPECT_NE(ASN1_INTEGER_cmp(X509_get0_serialNumber(ca), X509_get0_serialNumber(cb)), 0);
    EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(ca), X509_get_issuer_name(ca)), 0);
    int days = 0, secs = 0;
    ASN1_TIME_diff(&days, &secs, X509_get0_notBefore(ca), X509_get0_notAfter(ca));
    EXPECT_EQ(days, 3650);
    EXPECT_EQ(secs, 0);
    char cn[64];
    X509_NAME_get_text_by_NID(X509_get_subject_name(ca), NID_commonName, cn, sizeof(cn));
    EXPECT_STREQ(cn, "localhost");
    X509_NAME_get_text_by_NID(X509_get_subject_name(ca), NID_countryName, cn, sizeof(cn));
    EXPECT_STREQ(cn, "DE");
    X509_free(ca);
    X509_free(cb);

    size_t len = 0;
    EXPECT_EQ(GetSSLProvider()->CreateCertificate(nullptr, &len, 1), nullptr);
}

TEST(ValidateCertificate, SelfSignedWithKeyAndDetails)
{
    std::string pem = NewSelfSigned();
    CertificateInfo info;
    ASSERT_EQ(GetSSLProvider()->ValidateCertificate(nullptr, Bytes(pem), (int)pem.size(), &info, true, true), 0);
    EXPECT_EQ(info.keyBits, 2048u);
    ASSERT_NE(info.subject, nullptr);
    EXPECT_STREQ(info.subject, info.issuer);
    EXPECT_NE(strstr(info.subject, "CN=localhost"), nullptr);
    EXPECT_STREQ(info.signatureAlgorithm, "sha256WithRSAEncryption");
    ASSERT_NE(info.fingerprint, nullptr);
    EXPECT_EQ(strlen(info.fingerprint), 64u);
    EXPECT_EQ(info.notAfter - info.notBefore, 3650ull * 86400 * 1000);
    EXPECT_EQ(info.chain.size(), 1u);
}

TEST(ValidateCertificate, Results)
{
    TestChain chain;
    TestKey otherKey;
    TestCert expired;
    TestMakeCert(expired, "old", chain.leafKey, &chain.ca, chain.caKey, -7200, -3600, nullptr, false, 9);
    std::string self = NewSelfSigned();
    std::string certOnly = self.substr(0, self.find("-----BEGIN PRIVATE KEY-----"));
    struct {
        const char* name;
        std::string pem;
        bool keyRequired;
        bool verifyChain;
        int result;
    } cases[] = {
        {"leaf without its issuer", chain.leaf.Pem(), false, true, 0},
        {"leaf with its issuer", chain.leaf.Pem() + chain.ca.Pem(), false, true, 0},
        {"expired", expired.Pem() + chain.ca.Pem(), false, true, 4},
        {"key of another certificate", chain.leaf.Pem() + otherKey.Pem(), true, false, 5},
        {"no key", certOnly, true, false, 3},
        {"not a certificate", "hello", false, false, 1},
        {"empty", "", false, false, 1},
    };
    for (auto& c : cases) {
        EXPECT_EQ(GetSSLProvider()->ValidateCertificate(nullptr, Bytes(c.pem), (int)c.pem.size(), nullptr,
                                                        c.keyRequired, c.verifyChain),
                  c.result)
            << c.name;
    }
}

TEST(ValidateCertificate, AlternativeNames)
{
    TestChain chain("DNS:a.example,IP:2001:db8::7,DNS:b.example,email:x@example.org");
    std::string pem = chain.leaf.Pem();
    CertificateInfo info;
    ASSERT_EQ(GetSSLProvider()->ValidateCertificate(nullptr, Bytes(pem), (int)pem.size(), &info, false, false), 0);
    ASSERT_EQ(info.dnsNames.size(), 2u);
    EXPECT_STREQ(info.dnsNames[0], "a.example");
    EXPECT_STREQ(info.dnsNames[1], "b.example");
    ASSERT_EQ(info.ipAddresses.size(), 1u);
    EXPECT_STREQ(info.ipAddresses[0], "2001:db8::7");
    EXPECT_EQ(info.keyBits, 256u);
    EXPECT_TRUE(info.chain.empty());
}

struct Request : CertificateRequest {
    unsigned bits;
    std::string cn;
    Request(unsigned bits, std::string cn) : bits(bits), cn(std::move(cn)) {}
    unsigned GetKeyBits() override { return bits; }
    const char* GetCommonName() override { return cn.c_str(); }
};

TEST(SigningRequest, RefusesBadInputWithoutKey)
{
    Request longName(2048, std::string(65, 'a'));
    longName.dnsNames.push_back("DNS:a.example");
    EXPECT_FALSE(GetSSLProvider()->CreateCertificateSigningRequest(nullptr, &longName));
    Request noNames(2048, "a.example");
    EXPECT_FALSE(GetSSLProvider()->CreateCertificateSigningRequest(nullptr, &noNames));
    Request badName(2048, "a.example");
    badName.dnsNames.push_back("nonsense");
    EXPECT_FALSE(GetSSLProvider()->CreateCertificateSigningRequest(nullptr, &badName));
    EXPECT_EQ(longName.privateKeyPem, nullptr);
    EXPECT_EQ(badName.csrPem, nullptr);
}

TEST(SigningRequest, SmallKeyRaisedTo2048)
{
    Request r(1024, "host.example");
    r.dnsNames.push_back("DNS:host.example");
    r.dnsNames.push_back("IP:127.0.0.1");
    ASSERT_TRUE(GetSSLProvider()->CreateCertificateSigningRequest(nullptr, &r));
    BIO* b = BIO_new_mem_buf(r.csrPem, -1);
    X509_REQ* req = PEM_read_bio_X509_REQ(b, nullptr, nullptr, nullptr);
    BIO_free(b);
    ASSERT_NE(req, nullptr);
    EVP_PKEY* key = X509_REQ_get0_pubkey(req);
    EXPECT_EQ(EVP_PKEY_get_bits(key), 2048);
    EXPECT_EQ(X509_REQ_verify(req, key), 1);
    X509_REQ_free(req);
    EXPECT_NE(strstr(r.privateKeyPem, "PRIVATE KEY"), nullptr);
}

TEST(PemDer, LineEndsAndLineLength)
{
    TestChain chain;
    std::string lf = chain.leaf.Pem();
    std::string crlf;
    for (char c : lf) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    unsigned char* der = nullptr;
    int derLen = i2d_X509(chain.leaf.cert, &der);
    for (const std::string& pem : {lf, crlf}) {
        size_t len = 0;
        byte* out = GetSSLProvider()->PemToDer(nullptr, pem.c_str(), &len);
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(len, (size_t)derLen);
        EXPECT_EQ(0, memcmp(out, der, len));
        free(out);
    }
    char* back = GetSSLProvider()->DerToPem(nullptr, der, (size_t)derLen);
    X509* c = ReadCert(back);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(X509_cmp(c, chain.leaf.cert), 0);
    X509_free(c);
    free(back);
    OPENSSL_free(der);

    byte raw[48] = {};
    char* one = GetSSLProvider()->DerToPem(nullptr, raw, sizeof(raw));
    EXPECT_STREQ(one, ("-----BEGIN CERTIFICATE-----\r\n" + std::string(64, 'A') + "\r\n-----END CERTIFICATE-----\r\n").c_str());
    free(one);

    size_t len = 5;
    EXPECT_EQ(GetSSLProvider()->PemToDer(nullptr, "", &len), nullptr);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(GetSSLProvider()->PemToDer(nullptr, nullptr, &len), nullptr);
}

}  // namespace
