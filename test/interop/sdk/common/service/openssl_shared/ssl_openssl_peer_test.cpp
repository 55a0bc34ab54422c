// SSL instances against openssl s_server and s_client on loopback: TLS with verification, SNI,
// ALPN and session resumption; DTLS-SRTP keying material compared byte for byte.
#include <gtest/gtest.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "sdk/common/service/openssl_shared/openssl.h"
#include "sdk/common/text/str_hex.h"
#include "test/interop/sdk/common/crypto/openssl_cli.h"
#include "test/interop/sdk/common/service/openssl_shared/instance_io.h"
#include "test/interop/sdk/common/service/openssl_shared/openssl_output.h"
#include "test/interop/sdk/common/service/openssl_shared/peer_process.h"
#include "test/sdk/common/service/openssl_shared/test_certs.h"
#include "test/sdk/common/service/openssl_shared/trust_file.h"

namespace {

typedef std::unique_ptr<ISSLSocketContext> Context;
typedef std::unique_ptr<ISSLInstance> Instance;

std::vector<byte> Vec(const std::string& s)
{
    return std::vector<byte>(s.begin(), s.end());
}

const byte* Bytes(const std::string& s)
{
    return (const byte*)s.data();
}

std::string SelfSigned()
{
    size_t len = 0;
    byte* p = GetSSLProvider()->CreateCertificate(nullptr, &len, 0);
    std::string s((const char*)p, len);
    free(p);
    return s;
}

// Upper-case hex without separators of "...=AB:CD:..." or of raw bytes.
std::string Hex(const std::string& bytes)
{
    std::string out(bytes.size() * 2 + 1, 0);
    str::bytes_to_hex((const byte*)bytes.data(), (unsigned)bytes.size(), out.data());
    out.pop_back();
    std::transform(out.begin(), out.end(), out.begin(), ::toupper);
    return out;
}

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

struct Files {
    OpensslCli cli;
    TestChain chain;
    Files()
    {
        cli.Write("leaf.pem", Vec(chain.leaf.Pem()));
        cli.Write("key.pem", Vec(chain.leafKey.Pem()));
        cli.Write("ca.pem", Vec(chain.ca.Pem()));
    }
};

// One HTTP-style exchange with s_server -www; the page tells whether the session was reused.
std::string FetchPage(unsigned short port, ISSLSocketContext* ctx, const char* name, int* handshake)
{
    int fd = ConnectLoopback(SOCK_STREAM, port);
    std::string key = "127.0.0.1:" + std::to_string(port);
    Instance s(GetSSLProvider()->CreateSSLInstance(nullptr, false, key.c_str(), ctx, name));
    *handshake = RunHandshake(fd, s.get());
    std::string page;
    if (*handshake == SSL_RESULT_DONE) {
        const char get[] = "GET / HTTP/1.0\r\n\r\n";
        s->WriteDecoded(get, sizeof(get) - 1);
        FlushEncoded(fd, s.get());
        page = ReadUntilClosed(fd, s.get());
        const byte* alpn = nullptr;
        unsigned len = 0;
        s->GetSelectedALPNProtocol(&alpn, &len);
        page += "\nALPN=" + std::string((const char*)alpn, len) + "\n";
        // An orderly end: OpenSSL keeps no session of a connection dropped without one.
        s->Shutdown();
        FlushEncoded(fd, s.get());
    }
    close(fd);
    return page;
}

TEST(OpensslPeers, TlsClientVerificationSniAlpnResumption)
{
    Files f;
    TrustFile trust(f.chain.ca.Pem());
    unsigned short port = FreePort(SOCK_STREAM);
    PeerProcess server({"s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert", f.cli.Path("leaf.pem"),
                        "-key", f.cli.Path("key.pem"), "-alpn", "h2", "-www", "-trace"},
                       f.cli.Path("server.out"), false);
    ASSERT_TRUE(server.WaitFor("ACCEPT"));
    Context ctx(GetSSLProvider()->CreateSSLSocketContext(nullptr));
    ctx->DisableDefaultCertificate();
    const char* protocols[] = {"h2", "http/1.1", nullptr};
    ctx->SetALPNProcotols(protocols);

    int r = 0;
    std::string page = FetchPage(port, ctx.get(), "localhost", &r);
    ASSERT_EQ(r, SSL_RESULT_DONE) << server.Output();
    EXPECT_NE(page.find("New, TLSv1.3"), std::string::npos) << page;
    EXPECT_NE(page.find("ALPN=h2\n"), std::string::npos);
    // The server's trace shows the name in the hello's server_name extension.
    EXPECT_EQ(Count(server.Output(), "extension_type=server_name"), 1);
    EXPECT_NE(server.Output().find(".localhost"), std::string::npos);
    // Same name and address: the session is resumed, as the server reports.
    page = FetchPage(port, ctx.get(), "localhost", &r);
    EXPECT_NE(page.find("Reused, TLSv1.3"), std::string::npos) << page;
    // The address as name: verified against the IP entry, no SNI, and the session of
    // "localhost" is not offered.
    int sniBefore = Count(server.Output(), "extension_type=server_name");
    page = FetchPage(port, ctx.get(), "127.0.0.1", &r);
    ASSERT_EQ(r, SSL_RESULT_DONE);
    EXPECT_NE(page.find("New, TLSv1.3"), std::string::npos) << page;
    EXPECT_EQ(Count(server.Output(), "extension_type=server_name"), sniBefore);
    // A name the certificate does not carry fails the handshake.
    FetchPage(port, ctx.get(), "other.example", &r);
    EXPECT_EQ(r, SSL_RESULT_ERROR);
}

TEST(OpensslPeers, TlsClientRejectsUntrustedServer)
{
    Files f;
    TestChain other;
    TrustFile trust(other.ca.Pem());
    unsigned short port = FreePort(SOCK_STREAM);
    PeerProcess server({"s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert", f.cli.Path("leaf.pem"),
                        "-key", f.cli.Path("key.pem"), "-www"},
                       f.cli.Path("server.out"), false);
    ASSERT_TRUE(server.WaitFor("ACCEPT"));
    Context ctx(GetSSLProvider()->CreateSSLSocketContext(nullptr));
    ctx->DisableDefaultCertificate();
    int r = 0;
    FetchPage(port, ctx.get(), "localhost", &r);
    EXPECT_EQ(r, SSL_RESULT_ERROR);
}

int AcceptOne(unsigned short port, int* listener)
{
    *listener = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    setsockopt(*listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (bind(*listener, (sockaddr*)&a, sizeof(a)) != 0 || listen(*listener, 1) != 0) return -1;
    return *listener;
}

TEST(OpensslPeers, TlsServerAgainstSClient)
{
    Files f;
    unsigned short port = FreePort(SOCK_STREAM);
    int listener = -1;
    ASSERT_GE(AcceptOne(port, &listener), 0);
    Context ctx(GetSSLProvider()->CreateSSLSocketContext(nullptr));
    std::string pem = f.chain.ServerPem();
    ctx->SetServerCertificate(Bytes(pem), pem.size(), "localhost");
    PeerProcess client({"s_client", "-connect", "127.0.0.1:" + std::to_string(port), "-servername", "localhost",
                        "-CAfile", f.cli.Path("ca.pem"), "-verify_return_error", "-verify_hostname", "localhost"},
                       f.cli.Path("client.out"), true);
    pollfd p = {listener, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    int fd = accept(listener, nullptr, nullptr);
    Instance s(GetSSLProvider()->CreateSSLInstance(nullptr, true, "peer", ctx.get(), nullptr));
    ASSERT_EQ(RunHandshake(fd, s.get()), SSL_RESULT_DONE) << client.Output();
    const char hello[] = "hello from our server\n";
    s->WriteDecoded(hello, sizeof(hello) - 1);
    FlushEncoded(fd, s.get());
    EXPECT_TRUE(client.WaitFor("hello from our server"));
    EXPECT_NE(client.Output().find("Verify return code: 0 (ok)"), std::string::npos) << client.Output();
    client.Write("hello from s_client\n");
    std::string got;
    while (got.find('\n') == std::string::npos && FeedEncoded(fd, s.get())) {
        char buf[256];
        int n = s->ReadDecoded(buf, sizeof(buf));
        if (n > 0) got.append(buf, (size_t)n);
        FlushEncoded(fd, s.get());
    }
    EXPECT_EQ(got, "hello from s_client\n");
    client.Stop();
    close(fd);
    close(listener);
}

struct KeyUser : USSLSocketContext {
    std::string material, profile, fingerprint;
    void ExtractSrtpKeys(const byte* k, const char* p, const byte* fp, size_t fpLen) override
    {
        material.assign((const char*)k, 60);
        profile = p ? p : "";
        fingerprint.assign((const char*)fp, fp ? fpLen : 0);
    }
};

struct DtlsFiles {
    OpensslCli cli;
    std::string ours = SelfSigned();
    std::string theirs = SelfSigned();
    Context ctx{GetSSLProvider()->CreateSSLSocketContext(nullptr)};
    KeyUser user;
    DtlsFiles(bool server)
    {
        cli.Write("peer.pem", Vec(theirs));
        ctx->SetDTLS(true);
        if (server) ctx->SetServerCertificate(Bytes(ours), ours.size(), nullptr);
        else ctx->SetClientCertificate(Bytes(ours), ours.size(), nullptr);
    }
    std::vector<std::string> PeerArgs(const char* role, const std::string& where)
    {
        return {role, "-dtls", role == std::string("s_server") ? "-accept" : "-connect", where,
                "-cert", cli.Path("peer.pem"), "-key", cli.Path("peer.pem"),
                "-use_srtp", "SRTP_AES128_CM_SHA1_80", "-keymatexport", "EXTRACTOR-dtls_srtp",
                "-keymatexportlen", "60"};
    }
    // The peer's certificate fingerprint as `openssl x509 -fingerprint -sha256` prints it.
    std::string PeerFingerprint()
    {
        EXPECT_TRUE(cli.Run({"x509", "-in", cli.Path("peer.pem"), "-noout", "-fingerprint", "-sha256"}));
        std::vector<byte> raw = cli.Read("stdout");
        std::string out(raw.begin(), raw.end());
        return AfterMarker(out, "=");
    }
    void Check(const PeerProcess& peer)
    {
        ASSERT_TRUE(peer.WaitFor("Keying material:")) << peer.Output();
        std::string out = peer.Output();
        EXPECT_EQ(AfterMarker(out, "Keying material:"), Hex(user.material));
        EXPECT_NE(out.find("SRTP Extension negotiated, profile=SRTP_AES128_CM_SHA1_80"), std::string::npos);
        EXPECT_EQ(user.profile, "SRTP_AES128_CM_SHA1_80");
        EXPECT_EQ(Hex(user.fingerprint), PeerFingerprint());
    }
};

TEST(OpensslPeers, DtlsSrtpServerAgainstSClient)
{
    DtlsFiles d(true);
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, (sockaddr*)&a, sizeof(a)), 0);
    socklen_t len = sizeof(a);
    getsockname(fd, (sockaddr*)&a, &len);
    PeerProcess peer(d.PeerArgs("s_client", "127.0.0.1:" + std::to_string(ntohs(a.sin_port))), d.cli.Path("peer.out"), true);
    pollfd p = {fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    char first[65536];
    sockaddr_in from = {};
    len = sizeof(from);
    ssize_t n = recvfrom(fd, first, sizeof(first), 0, (sockaddr*)&from, &len);
    ASSERT_GT(n, 0);
    connect(fd, (sockaddr*)&from, len);
    std::string key = "127.0.0.1:" + std::to_string(ntohs(from.sin_port));
    Instance s(GetSSLProvider()->CreateSSLInstance(nullptr, true, key.c_str(), d.ctx.get(), nullptr));
    s->SetUserData(&d.user);
    s->SetMTU(1400);
    s->WriteEncoded(first, (size_t)n);
    ASSERT_EQ(RunHandshake(fd, s.get()), SSL_RESULT_DONE) << peer.Output();
    d.Check(peer);
    close(fd);
}

TEST(OpensslPeers, DtlsSrtpClientAgainstSServer)
{
    DtlsFiles d(false);
    unsigned short port = FreePort(SOCK_DGRAM);
    PeerProcess peer(d.PeerArgs("s_server", "127.0.0.1:" + std::to_string(port)), d.cli.Path("peer.out"), true);
    ASSERT_TRUE(peer.WaitFor("ACCEPT"));
    int fd = ConnectLoopback(SOCK_DGRAM, port);
    Instance s(GetSSLProvider()->CreateSSLInstance(nullptr, false, "127.0.0.1", d.ctx.get(), nullptr));
    s->SetUserData(&d.user);
    s->SetMTU(1400);
    ASSERT_EQ(RunHandshake(fd, s.get()), SSL_RESULT_DONE) << peer.Output();
    d.Check(peer);
    close(fd);
}

}  // namespace
