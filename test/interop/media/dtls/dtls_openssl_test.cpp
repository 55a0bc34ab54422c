// The DTLS endpoint against openssl s_server and s_client in both roles: the same DTLS-SRTP
// keying material and profile on both sides, the retransmission schedule through a relay that
// loses datagrams, and a wrong fingerprint that ends the handshake without keys.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>

#include "test/interop/sdk/common/service/openssl_shared/openssl_output.h"
#include "test/interop/sdk/common/service/openssl_shared/peer_process.h"
#include "test/media/dtls/dtls_pair.h"

namespace {

std::string Hex(const std::vector<byte>& b)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (byte x : b) {
        s += digits[x >> 4];
        s += digits[x & 15];
    }
    return s;
}

struct OpensslPeer {
    std::string dir;
    std::string pem;
    std::vector<byte> fingerprint;
    OpensslPeer()
    {
        char pattern[] = "/tmp/hublio-dtls-XXXXXX";
        dir = mkdtemp(pattern);
        size_t n = 0;
        byte* p = GetSSLProvider()->CreateCertificate(nullptr, &n, 0);
        pem.assign((const char*)p, n);
        free(p);
        FILE* f = fopen((dir + "/peer.pem").c_str(), "w");
        fwrite(pem.data(), 1, pem.size(), f);
        fclose(f);
        size_t len = 0;
        byte* fp = GetSSLProvider()->CertificateFingerprint(nullptr, (const byte*)pem.data(), pem.size(), &len, 3);
        fingerprint.assign(fp, fp + len);
        free(fp);
    }
    ~OpensslPeer() { std::filesystem::remove_all(dir); }
    std::vector<std::string> Args(const char* role, const std::string& where) const
    {
        return {role, "-dtls1_2", role == std::string("s_server") ? "-accept" : "-connect", where,
                "-cert", dir + "/peer.pem", "-key", dir + "/peer.pem", "-use_srtp", "SRTP_AES128_CM_SHA1_80",
                "-keymatexport", "EXTRACTOR-dtls_srtp", "-keymatexportlen", "60"};
    }
};

// Runs the endpoint on a connected UDP socket until it is connected or closed: datagrams in,
// datagrams out (through drop, which may lose them), the timer as poll's timeout.
void RunEndpoint(IoMux* loop, int fd, DtlsEnd& end, const std::function<bool(const Datagram&)>& drop = nullptr,
         Datagram first = {})
{
    std::vector<byte> from = MappedAddress(2);
    if (!first.empty()) end.Receive(first, from, 1);
    for (int steps = 0; steps < 2000 && end.user.connected == 0 && end.user.closed.empty(); steps++) {
        for (const Datagram& d : end.user.Take())
            if (!drop || !drop(d)) send(fd, d.data(), d.size(), 0);
        pollfd p = {fd, POLLIN, 0};
        int r = poll(&p, 1, end.user.timer >= 0 ? end.user.timer : 10000);
        if (r == 1) {
            byte buf[65536];
            ssize_t n = recv(fd, buf, sizeof(buf), 0);
            if (n > 0) end.Receive(Datagram(buf, buf + n), from, 1);
        }
        else if (end.user.timer >= 0)
            end.dtls.dtlsTimeout();
        else
            break;
        loop->RunExecs();
    }
    for (const Datagram& d : end.user.Take()) send(fd, d.data(), d.size(), 0);
}

struct Session {
    IoMux* loop = IoMux::Create(false, 0, false);
    OpensslPeer peer;
    DtlsEnd end{loop, 1, 4000};
    ~Session() { delete loop; }

    void CheckKeys(const PeerProcess& p)
    {
        ASSERT_EQ(end.user.connected, 1) << p.Output();
        ASSERT_TRUE(p.WaitFor("Keying material:")) << p.Output();
        std::string out = p.Output();
        EXPECT_EQ(AfterMarker(out, "Keying material:"), Hex(end.user.keys));
        EXPECT_NE(out.find("SRTP Extension negotiated, profile=SRTP_AES128_CM_SHA1_80"), std::string::npos);
        EXPECT_EQ(end.user.profile, "SRTP_AES128_CM_SHA1_80");
    }
};

int UdpTo(unsigned short port)
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    connect(fd, (sockaddr*)&a, sizeof(a));
    return fd;
}

// Our client against s_server, once straight and once through a relay that loses our first
// three ClientHellos: the flight is repeated after 20, 40 and 80 ms and the handshake completes.
TEST(DtlsOpenssl, ClientAgainstSServer)
{
    for (int lost : {0, 3}) {
        Session s;
        unsigned short port = FreePort(SOCK_DGRAM);
        PeerProcess p(s.peer.Args("s_server", "127.0.0.1:" + std::to_string(port)), s.peer.dir + "/out", true);
        ASSERT_TRUE(p.WaitFor("ACCEPT"));
        int fd = UdpTo(port);
        std::string where = "127.0.0.1:" + std::to_string(port);
        s.end.dtls.dtlsConnect(false, 0, where.c_str(), s.end.context.ctx.get(), s.peer.fingerprint.data(), 32, false);
        int dropped = 0;
        RunEndpoint(s.loop, fd, s.end, [&](const Datagram&) { return dropped < lost ? ++dropped, true : false; });
        s.CheckKeys(p);
        const std::vector<int> full = {20, 40, 80, 160};
        std::vector<int> schedule(s.end.user.timerStarts.begin(), s.end.user.timerStarts.begin() + lost + 1);
        EXPECT_EQ(schedule, std::vector<int>(full.begin(), full.begin() + lost + 1));
        close(fd);
    }
}

// Our server against s_client: the first ClientHello comes from the socket, the rest through
// the endpoint, with the cookie exchange proving the client's address.
TEST(DtlsOpenssl, ServerAgainstSClient)
{
    Session s;
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, (sockaddr*)&a, sizeof(a)), 0);
    socklen_t len = sizeof(a);
    getsockname(fd, (sockaddr*)&a, &len);
    PeerProcess p(s.peer.Args("s_client", "127.0.0.1:" + std::to_string(ntohs(a.sin_port))), s.peer.dir + "/out", true);
    pollfd pf = {fd, POLLIN, 0};
    ASSERT_EQ(poll(&pf, 1, 10000), 1);
    byte first[65536];
    sockaddr_in from = {};
    len = sizeof(from);
    ssize_t n = recvfrom(fd, first, sizeof(first), 0, (sockaddr*)&from, &len);
    ASSERT_GT(n, 0);
    connect(fd, (sockaddr*)&from, len);
    std::string key = "127.0.0.1:" + std::to_string(ntohs(from.sin_port));
    s.end.dtls.dtlsConnect(true, 0, key.c_str(), s.end.context.ctx.get(), s.peer.fingerprint.data(), 32, false);
    RunEndpoint(s.loop, fd, s.end, nullptr, Datagram(first, first + n));
    s.CheckKeys(p);
    EXPECT_TRUE(s.end.dtls.Associated());
    // Application data both ways: what s_client reads from its input arrives here.
    p.Write("from s_client\n");
    Datagram hello = {'h', 'i', '\n'};
    s.end.dtls.sendApplicationData(hello.data(), hello.size());
    for (const Datagram& d : s.end.user.Take()) send(fd, d.data(), d.size(), 0);
    ASSERT_EQ(poll(&pf, 1, 10000), 1);
    n = recv(fd, first, sizeof(first), 0);
    s.end.Receive(Datagram(first, first + n), MappedAddress(2), 1);
    ASSERT_EQ(s.end.user.received.size(), 1u);
    EXPECT_EQ(std::string(s.end.user.received[0].begin(), s.end.user.received[0].end()), "from s_client\n");
    EXPECT_TRUE(p.WaitFor("hi"));
    close(fd);
}

TEST(DtlsOpenssl, WrongFingerprintEndsWithoutKeys)
{
    Session s;
    unsigned short port = FreePort(SOCK_DGRAM);
    PeerProcess p(s.peer.Args("s_server", "127.0.0.1:" + std::to_string(port)), s.peer.dir + "/out", true);
    ASSERT_TRUE(p.WaitFor("ACCEPT"));
    int fd = UdpTo(port);
    std::vector<byte> wrong = s.peer.fingerprint;
    wrong[31] ^= 0x80;
    std::string where = "127.0.0.1:" + std::to_string(port);
    s.end.dtls.dtlsConnect(false, 0, where.c_str(), s.end.context.ctx.get(), wrong.data(), 32, false);
    RunEndpoint(s.loop, fd, s.end);
    EXPECT_EQ(s.end.user.closed, std::vector<int>{DTLS_HANDSHAKE_FAILED});
    EXPECT_TRUE(s.end.user.keys.empty());
    EXPECT_EQ(s.end.user.connected, 0);
    close(fd);
}

}  // namespace
