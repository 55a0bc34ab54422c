#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <cstring>
#include <memory>
#include <string>

#include "sdk/common/log/instance_log.h"
#include "sdk/common/service/openssl_shared/openssl.h"
#include "test/sdk/common/logged_lines.h"
#include "test/sdk/common/service/openssl_shared/ssl_pair.h"
#include "test/sdk/common/service/openssl_shared/test_certs.h"
#include "test/sdk/common/service/openssl_shared/trust_file.h"

namespace {

const byte* Bytes(const std::string& s)
{
    return (const byte*)s.data();
}

typedef std::unique_ptr<ISSLSocketContext> Context;
typedef std::unique_ptr<ISSLInstance> Instance;

struct TlsSetup {
    TestChain chain;
    TrustFile trust{chain.ca.Pem()};
    Context server{GetSSLProvider()->CreateSSLSocketContext(nullptr)};
    Context client{GetSSLProvider()->CreateSSLSocketContext(nullptr)};
    TlsSetup()
    {
        std::string pem = chain.ServerPem();
        server->SetServerCertificate(Bytes(pem), pem.size(), "localhost");
        client->DisableDefaultCertificate();
    }
    Instance Client(const char* key, const char* name)
    {
        return Instance(GetSSLProvider()->CreateSSLInstance(nullptr, false, key, client.get(), name));
    }
    Instance Server() { return Instance(GetSSLProvider()->CreateSSLInstance(nullptr, true, "peer", server.get(), nullptr)); }
};

TEST(SslInstance, TlsHandshakeAndData)
{
    TlsSetup s;
    Instance c = s.Client("127.0.0.1:443", "localhost");
    Instance v = s.Server();
    ASSERT_TRUE(c && v);
    PairResult r = Handshake(c.get(), v.get());
    ASSERT_TRUE(r.Done()) << r.client << " " << r.server;
    EXPECT_EQ(c->Handshake(), 1);

    const char msg[] = "hello over memory";
    EXPECT_EQ(c->WriteDecoded(msg, sizeof(msg)), (int)sizeof(msg));
    Move(c.get(), v.get());
    EXPECT_TRUE(v->DecodedDataPending());
    char buf[64] = {};
    EXPECT_EQ(v->ReadDecoded(buf, sizeof(buf)), (int)sizeof(msg));
    EXPECT_STREQ(buf, msg);
    EXPECT_EQ(v->ReadDecoded(buf, sizeof(buf)), SSL_RESULT_WANT_READ);

    EXPECT_GE(v->Shutdown(), 0);
    Move(v.get(), c.get());
    EXPECT_EQ(c->ReadDecoded(buf, sizeof(buf)), SSL_RESULT_CLOSED);
}

TEST(SslInstance, TlsClientRejectsWrongNameAndUntrustedServer)
{
    TlsSetup s;
    struct {
        const char* name;
        bool ok;
    } cases[] = {{"localhost", true}, {"other.example", false}, {"127.0.0.1", true}, {"127.0.0.2", false}};
    for (auto& c : cases) {
        Instance client = s.Client("127.0.0.1:443", c.name);
        Instance server = s.Server();
        PairResult r = Handshake(client.get(), server.get());
        EXPECT_EQ(r.Done(), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(r.client, SSL_RESULT_ERROR) << c.name;
        }
    }
    // Without the CA in the trust store.
    TestChain other;
    Context untrusted(GetSSLProvider()->CreateSSLSocketContext(nullptr));
    std::string pem = other.ServerPem();
    untrusted->SetServerCertificate(Bytes(pem), pem.size(), nullptr);
    Instance client = s.Client("127.0.0.1:443", "localhost");
    Instance server(GetSSLProvider()->CreateSSLInstance(nullptr, true, "peer", untrusted.get(), nullptr));
    EXPECT_EQ(Handshake(client.get(), server.get()).client, SSL_RESULT_ERROR);
}

TEST(SslInstance, TlsClientWithoutCertificateNeedsDefaultFile)
{
    OpenSSL* p = GetOpenSSL();
    std::string saved = p->DefaultCertificateFile();
    p->SetDefaultCertificateFile("/nonexistent/hublio/server.pem");
    struct Log : IInstanceLog {
        const char* GetAppName() override { return "test"; }
        const char* GetAppDomain() override { return ""; }
    } log;
    log.logFlags = 0x400;
    Context ctx(p->CreateSSLSocketContext(&log));
    LoggedLines lines;
    EXPECT_EQ(p->CreateSSLInstance(nullptr, false, "k", ctx.get(), nullptr), nullptr);
    std::vector<std::string> logged = lines.Take();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("OpenSSL::CreateNewSSLContext server:false failed:"), std::string::npos);
    p->SetDefaultCertificateFile(saved.c_str());
}

TEST(SslInstance, ServerCertificateClearedDropsFingerprint)
{
    Context ctx(GetSSLProvider()->CreateSSLSocketContext(nullptr));
    std::string pem = SelfSigned();
    ctx->SetServerCertificate(Bytes(pem), pem.size(), nullptr);
    size_t len = 0;
    byte* fp = ctx->GetCertificateFingerprint(&len);
    ASSERT_NE(fp, nullptr);
    EXPECT_EQ(len, 32u);
    ctx->SetServerCertificate(nullptr, 0, nullptr);
    EXPECT_EQ(ctx->GetCertificateFingerprint(&len), nullptr);
    // Rebuilt without a certificate: no server instance can run a handshake, but one is made.
    ctx->DisableDefaultCertificate();
    Instance server(GetSSLProvider()->CreateSSLInstance(nullptr, true, "", ctx.get(), nullptr));
    EXPECT_NE(server, nullptr);
}

// A plain OpenSSL server that records the ALPN list a client offers and selects its first entry.
struct RawServer {
    SSL_CTX* ctx;
    SSL* ssl;
    BIO* in;
    BIO* out;
    std::string offeredAlpn;
    explicit RawServer(const TestChain& chain)
    {
        ctx = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(ctx, chain.leaf.cert);
        SSL_CTX_use_PrivateKey(ctx, chain.leafKey.key);
        SSL_CTX_set_alpn_select_cb(ctx, SelectAlpn, this);
        ssl = nullptr;
    }
    ~RawServer()
    {
        if (ssl) SSL_free(ssl);
        SSL_CTX_free(ctx);
    }
    static int SelectAlpn(SSL*, const unsigned char** out, unsigned char* outlen, const unsigned char* in,
                          unsigned inlen, void* arg)
    {
        RawServer* self = (RawServer*)arg;
        self->offeredAlpn.assign((const char*)in, inlen);
        *out = in + 1;
        *outlen = in[0];
        return SSL_TLSEXT_ERR_OK;
    }
    // Runs one connection with the client instance to the end of its handshake.
    bool Connect(ISSLInstance* client)
    {
        if (ssl) SSL_free(ssl);
        ssl = SSL_new(ctx);
        in = BIO_new(BIO_s_mem());
        out = BIO_new(BIO_s_mem());
        BIO_set_mem_eof_return(in, -1);
        BIO_set_mem_eof_return(out, -1);
        SSL_set_bio(ssl, in, out);
        SSL_set_accept_state(ssl);
        for (int i = 0; i < 20; i++) {
            client->Handshake();
            std::vector<unsigned char> d = TakeEncoded(client);
            if (!d.empty()) BIO_write(in, d.data(), (int)d.size());
            SSL_do_handshake(ssl);
            char buf[4096];
            int n;
            while ((n = BIO_read(out, buf, sizeof(buf))) > 0) client->WriteEncoded(buf, (size_t)n);
        }
        return SSL_is_init_finished(ssl) == 1;
    }
};

TEST(SslInstance, AlpnListOnTheWire)
{
    TlsSetup s;
    std::string longest(255, 'x'), tooLong(256, 'y');
    const char* protocols[] = {"h2", "", tooLong.c_str(), longest.c_str(), "http/1.1", nullptr};
    LoggedLines lines;
    s.client->SetALPNProcotols(protocols);
    RawServer server(s.chain);
    Instance c = s.Client("127.0.0.1:443", "localhost");
    server.Connect(c.get());
    std::string expected = std::string("\x02h2") + "\xff" + longest + "\x08http/1.1";
    EXPECT_EQ(server.offeredAlpn, expected);
    const byte* alpn = nullptr;
    unsigned len = 0;
    c->GetSelectedALPNProtocol(&alpn, &len);
    EXPECT_EQ(std::string((const char*)alpn, len), "h2");
}

TEST(SslInstanceDeathTest, AlpnNeedsOneProtocol)
{
    Context ctx(GetSSLProvider()->CreateSSLSocketContext(nullptr));
    const char* none[] = {nullptr};
    EXPECT_DEATH(ctx->SetALPNProcotols(none), "you must hand at least one protocol");
}

struct SrtpUser : USSLSocketContext {
    int calls = 0;
    std::string material, profile, fingerprint;
    void ExtractSrtpKeys(const byte* k, const char* p, const byte* fp, size_t fpLen) override
    {
        calls++;
        material.assign((const char*)k, 60);
        profile = p ? p : "(null)";
        fingerprint.assign((const char*)fp, fp ? fpLen : 0);
    }
};

struct DtlsSetup {
    Context client{GetSSLProvider()->CreateSSLSocketContext(nullptr)};
    Context server{GetSSLProvider()->CreateSSLSocketContext(nullptr)};
    SrtpUser clientUser, serverUser;
    DtlsSetup(bool clientSrtp, bool serverSrtp, bool clientCert)
    {
        client->SetDTLS(clientSrtp);
        server->SetDTLS(serverSrtp);
        std::string a = SelfSigned(), b = SelfSigned();
        server->SetServerCertificate(Bytes(a), a.size(), nullptr);
        if (clientCert) client->SetClientCertificate(Bytes(b), b.size(), nullptr);
        else client->DisableDefaultCertificate();
    }
    PairResult Run()
    {
        Instance c(GetSSLProvider()->CreateSSLInstance(nullptr, false, "127.0.0.1:5000", client.get(), nullptr));
        Instance s(GetSSLProvider()->CreateSSLInstance(nullptr, true, "127.0.0.1:6000", server.get(), nullptr));
        c->SetUserData(&clientUser);
        s->SetUserData(&serverUser);
        c->SetMTU(1200);
        s->SetMTU(1200);
        return Handshake(c.get(), s.get());
    }
};

TEST(SslInstance, DtlsSrtpKeysAndFingerprints)
{
    DtlsSetup d(true, true, true);
    ASSERT_TRUE(d.Run().Done());
    ASSERT_EQ(d.clientUser.calls, 1);
    ASSERT_EQ(d.serverUser.calls, 1);
    EXPECT_EQ(d.clientUser.material, d.serverUser.material);
    EXPECT_EQ(d.clientUser.profile, "SRTP_AES128_CM_SHA1_80");
    EXPECT_EQ(d.serverUser.profile, "SRTP_AES128_CM_SHA1_80");
    size_t len = 0;
    byte* serverFp = d.server->GetCertificateFingerprint(&len);
    EXPECT_EQ(d.clientUser.fingerprint, std::string((const char*)serverFp, len));
    byte* clientFp = d.client->GetCertificateFingerprint(&len);
    EXPECT_EQ(d.serverUser.fingerprint, std::string((const char*)clientFp, len));
}

TEST(SslInstance, DtlsWithoutSrtpGivesNullProfile)
{
    DtlsSetup d(false, false, true);
    ASSERT_TRUE(d.Run().Done());
    EXPECT_EQ(d.clientUser.profile, "(null)");
    EXPECT_EQ(d.clientUser.calls, 1);
}

TEST(SslInstance, DtlsPeerWithoutCertificateFails)
{
    DtlsSetup d(true, true, false);
    PairResult r = d.Run();
    EXPECT_FALSE(r.Done());
    EXPECT_EQ(r.server, SSL_RESULT_ERROR);
    EXPECT_EQ(d.serverUser.calls, 0);
}

}  // namespace
