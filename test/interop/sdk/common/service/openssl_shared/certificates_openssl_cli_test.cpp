// Certificates, signing requests and PEM/DER conversion checked with openssl x509, req and verify.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "sdk/common/service/openssl_shared/openssl.h"
#include "sdk/common/text/str_hex.h"
#include "test/interop/sdk/common/crypto/openssl_cli.h"

namespace {

std::string Text(const std::vector<byte>& v)
{
    return std::string(v.begin(), v.end());
}

std::vector<byte> Vec(const char* p, size_t n)
{
    return std::vector<byte>((const byte*)p, (const byte*)p + n);
}

struct Request : CertificateRequest {
    unsigned GetKeyBits() override { return 3072; }
    const char* GetCommonName() override { return "host.example"; }
};

TEST(CertificatesCli, SelfSignedCertificateReadByX509)
{
    OpensslCli cli;
    size_t len = 0;
    byte* pem = GetSSLProvider()->CreateCertificate(nullptr, &len, 0);
    ASSERT_NE(pem, nullptr);
    cli.Write("cert.pem", Vec((const char*)pem, len));
    ASSERT_TRUE(cli.Run({"x509", "-in", cli.Path("cert.pem"), "-noout", "-text", "-fingerprint", "-sha256"}));
    std::string out = Text(cli.Read("stdout"));
    EXPECT_NE(out.find("Issuer: C = DE, O = Hublio, CN = localhost"), std::string::npos) << out;
    EXPECT_NE(out.find("Subject: C = DE, O = Hublio, CN = localhost"), std::string::npos);
    EXPECT_NE(out.find("Signature Algorithm: sha256WithRSAEncryption"), std::string::npos);
    EXPECT_NE(out.find("Public-Key: (2048 bit)"), std::string::npos);
    // Fingerprint as openssl prints it.
    size_t fpLen = 0;
    byte* fp = GetSSLProvider()->CertificateFingerprint(nullptr, pem, len, &fpLen, CERT_HASH_SHA256);
    ASSERT_EQ(fpLen, 32u);
    std::string expected;
    for (size_t i = 0; i < fpLen; i++) {
        char b[4];
        snprintf(b, sizeof(b), "%02X", fp[i]);
        expected += (i ? ":" : "") + std::string(b);
    }
    EXPECT_NE(out.find("Fingerprint=" + expected), std::string::npos) << out;
    // The key in the same buffer belongs to the certificate.
    ASSERT_TRUE(cli.Run({"x509", "-in", cli.Path("cert.pem"), "-noout", "-pubkey"}));
    std::string fromCert = Text(cli.Read("stdout"));
    ASSERT_TRUE(cli.Run({"pkey", "-in", cli.Path("cert.pem"), "-pubout"}));
    EXPECT_EQ(fromCert, Text(cli.Read("stdout")));
    // A self-signed certificate verifies against itself.
    EXPECT_TRUE(cli.Run({"verify", "-CAfile", cli.Path("cert.pem"), cli.Path("cert.pem")}));
    free(fp);
    free(pem);
}

TEST(CertificatesCli, DerMatchesX509Outform)
{
    OpensslCli cli;
    size_t len = 0;
    byte* pem = GetSSLProvider()->CreateCertificate(nullptr, &len, 0);
    cli.Write("cert.pem", Vec((const char*)pem, len));
    ASSERT_TRUE(cli.Run({"x509", "-in", cli.Path("cert.pem"), "-outform", "DER", "-out", cli.Path("cert.der")}));
    std::vector<byte> der = cli.Read("cert.der");
    std::string text((const char*)pem, len);
    size_t derLen = 0;
    byte* ours = GetSSLProvider()->PemToDer(nullptr, text.substr(0, text.find("-----BEGIN PRIVATE KEY")).c_str(), &derLen);
    ASSERT_EQ(derLen, der.size());
    EXPECT_TRUE(std::equal(der.begin(), der.end(), ours));
    char* back = GetSSLProvider()->DerToPem(nullptr, der.data(), der.size());
    cli.Write("back.pem", Vec(back, strlen(back)));
    ASSERT_TRUE(cli.Run({"x509", "-in", cli.Path("back.pem"), "-outform", "DER", "-out", cli.Path("back.der")}));
    EXPECT_EQ(cli.Read("back.der"), der);
    free(back);
    free(ours);
    free(pem);
}

TEST(CertificatesCli, SigningRequestVerifiedByReq)
{
    OpensslCli cli;
    Request r;
    r.dnsNames = {"DNS:host.example", "DNS:www.host.example", "IP:127.0.0.1"};
    ASSERT_TRUE(GetSSLProvider()->CreateCertificateSigningRequest(nullptr, &r));
    cli.Write("req.pem", Vec(r.csrPem, strlen(r.csrPem)));
    cli.Write("key.pem", Vec(r.privateKeyPem, strlen(r.privateKeyPem)));
    ASSERT_TRUE(cli.Run({"req", "-in", cli.Path("req.pem"), "-verify", "-noout", "-text"}));
    std::string out = Text(cli.Read("stdout"));
    EXPECT_NE(out.find("Subject: CN = host.example"), std::string::npos) << out;
    EXPECT_NE(out.find("Public-Key: (3072 bit)"), std::string::npos);
    EXPECT_NE(out.find("CA:FALSE"), std::string::npos);
    EXPECT_NE(out.find("Digital Signature, Key Encipherment"), std::string::npos);
    EXPECT_NE(out.find("TLS Web Server Authentication, TLS Web Client Authentication"), std::string::npos);
    EXPECT_NE(out.find("DNS:host.example, DNS:www.host.example, IP Address:127.0.0.1"), std::string::npos);
    // The key is the request's.
    ASSERT_TRUE(cli.Run({"req", "-in", cli.Path("req.pem"), "-noout", "-pubkey"}));
    std::string fromReq = Text(cli.Read("stdout"));
    ASSERT_TRUE(cli.Run({"pkey", "-in", cli.Path("key.pem"), "-pubout"}));
    EXPECT_EQ(fromReq, Text(cli.Read("stdout")));
}

TEST(CertificatesCli, ValidationAgreesWithVerifyOnChains)
{
    OpensslCli cli;
    // A CA and a leaf made by openssl itself.
    ASSERT_TRUE(cli.Run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", cli.Path("ca.key"), "-out",
                         cli.Path("ca.pem"), "-subj", "/CN=Test CA", "-days", "2"}));
    ASSERT_TRUE(cli.Run({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", cli.Path("leaf.key"), "-out",
                         cli.Path("leaf.csr"), "-subj", "/CN=leaf.example", "-addext", "subjectAltName=DNS:leaf.example"}));
    ASSERT_TRUE(cli.Run({"x509", "-req", "-in", cli.Path("leaf.csr"), "-CA", cli.Path("ca.pem"), "-CAkey",
                         cli.Path("ca.key"), "-CAcreateserial", "-out", cli.Path("leaf.pem"), "-days", "2",
                         "-copy_extensions", "copy"}));
    EXPECT_TRUE(cli.Run({"verify", "-CAfile", cli.Path("ca.pem"), cli.Path("leaf.pem")}));
    std::string leaf = Text(cli.Read("leaf.pem")), key = Text(cli.Read("leaf.key")), ca = Text(cli.Read("ca.pem"));
    std::string all = leaf + key + ca;
    CertificateInfo info;
    EXPECT_EQ(GetSSLProvider()->ValidateCertificate(nullptr, (const byte*)all.data(), (int)all.size(), &info, true, true), 0);
    EXPECT_EQ(info.chain.size(), 2u);
    ASSERT_EQ(info.dnsNames.size(), 1u);
    EXPECT_STREQ(info.dnsNames[0], "leaf.example");
    EXPECT_NE(strstr(info.issuer, "CN=Test CA"), nullptr);
    // A CA of the same name with another key is not the leaf's issuer: verify refuses it, and
    // validation sees only an incomplete chain (the issuer above the text is missing), which it
    // accepts, as it checks completeness and consistency, not trust.
    ASSERT_TRUE(cli.Run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", cli.Path("ca2.key"), "-out",
                         cli.Path("ca2.pem"), "-subj", "/CN=Test CA", "-days", "2"}));
    EXPECT_FALSE(cli.Run({"verify", "-CAfile", cli.Path("ca2.pem"), cli.Path("leaf.pem")}));
    std::string wrong = leaf + Text(cli.Read("ca2.pem"));
    EXPECT_EQ(GetSSLProvider()->ValidateCertificate(nullptr, (const byte*)wrong.data(), (int)wrong.size(), nullptr, false, true), 0);
}

}  // namespace
