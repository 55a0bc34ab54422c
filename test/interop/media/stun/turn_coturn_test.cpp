// Our TURN requests against coturn's turnserver on loopback, and our readers on its answers.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/stun/stun.h"
#include "media/stun/turn_message.h"
#include "sdk/common/crypto/random.h"
#include "test/interop/media/turn/coturn_server.h"

namespace {

typedef std::vector<uint8_t> Bytes;

using coturn_test::kRealm;
using coturn_test::kUser;

class Udp {
public:
    Udp()
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, (sockaddr*)&a, sizeof(a));
        socklen_t l = sizeof(a);
        getsockname(fd, (sockaddr*)&a, &l);
        port = ntohs(a.sin_port);
    }
    ~Udp() { close(fd); }
    void Send(const void* data, size_t len, uint16_t to)
    {
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(to);
        sendto(fd, data, len, 0, (sockaddr*)&a, sizeof(a));
    }
    // Empty after timeoutMs without a datagram.
    Bytes Recv(int timeoutMs)
    {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1) return {};
        Bytes b(2048);
        ssize_t n = recv(fd, b.data(), b.size(), 0);
        b.resize(n > 0 ? (size_t)n : 0);
        return b;
    }
    int fd;
    uint16_t port;
};

class CoturnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pw[16];
        random_string(pw, 15, false);
        pw[15] = 0;
        // turnserver takes a password that begins with "0x" for a hex key (and refuses it).
        password = std::string("pw") + pw;
        server = std::make_unique<coturn_test::Coturn>(password, std::vector<std::string>{});
        ASSERT_TRUE(server->ready) << "turnserver did not answer a Binding request; see " << server->work
                                   << "/turn.log";
        serverPort = server->port;
    }

    // Sends the request until an answer of its transaction arrives (UDP on loopback rarely
    // loses one, but the server may still be starting its relay threads).
    // len by reference: the builder that fills it is an argument of the same call, and C++ may
    // evaluate the arguments in any order.
    Bytes Exchange(Udp& s, byte* req, const int& len)
    {
        for (int i = 0; i < 20; i++) {
            s.Send(req, (size_t)len, serverPort);
            for (Bytes b = s.Recv(250); !b.empty(); b = s.Recv(250)) {
                if (b.size() >= 20 && memcmp(b.data() + 4, req + 4, 14) == 0) {
                    free(req);
                    return b;
                }
            }
        }
        free(req);
        return {};
    }

    struct Allocation {
        u32 flags = 0, lifetime = 0;
        int code = 0;
        byte relayed[16] = {}, mapped[16] = {}, token[8] = {}, alt[16] = {};
        u16 relayedPort = 0, mappedPort = 0, altPort = 0;
    };
    bool ReadAllocate(Bytes& b, const byte* t, const char* pw, Allocation& a) { return ReadAllocate(b, t, pw, a, &realm, &nonce); }
    bool ReadAllocate(Bytes& b, const byte* t, const char* pw, Allocation& a, char** realm, char** nonce)
    {
        return TurnReadAllocateResponse(b.data(), (int)b.size(), kUser, pw, t, realm, nonce, &a.flags, &a.code,
                                        &a.lifetime, a.relayed, &a.relayedPort, a.mapped, &a.mappedPort, a.token,
                                        a.alt, &a.altPort);
    }

    std::string password;
    std::unique_ptr<coturn_test::Coturn> server;
    uint16_t serverPort = 0;
    char* realm = nullptr;
    char* nonce = nullptr;

    ~CoturnTest() override
    {
        free(realm);
        free(nonce);
    }
};

const byte kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1};

TEST_F(CoturnTest, AllocateRefreshChannelBindAndRelay)
{
    Udp client;
    byte t[16];
    int len;

    // First Allocate of an RTP client: no credentials; the server asks for them.
    StunNewTransactionId(t);
    Bytes b = Exchange(client, TurnBuildAllocateRequest(t, kUser, nullptr, nullptr, nullptr, 0x11000180, 0, nullptr, &len), len);
    Allocation a;
    ASSERT_TRUE(ReadAllocate(b, t, nullptr, a));
    EXPECT_EQ((u32)(TURN_IS_ERROR | TURN_HAS_ERROR_CODE | TURN_HAS_REALM | TURN_HAS_NONCE),
              a.flags & (TURN_IS_ERROR | TURN_HAS_ERROR_CODE | TURN_HAS_REALM | TURN_HAS_NONCE));
    EXPECT_EQ(TURN_CODE(401), a.code);
    ASSERT_TRUE(realm && nonce);
    EXPECT_STREQ(kRealm, realm);

    // With credentials: an even relay port with the next one reserved.
    StunNewTransactionId(t);
    b = Exchange(client, TurnBuildAllocateRequest(t, kUser, password.c_str(), realm, nonce, 0x11000180, 0, nullptr, &len), len);
    a = Allocation();
    ASSERT_TRUE(ReadAllocate(b, t, password.c_str(), a)) << TurnMessageName(b.data());
    ASSERT_FALSE(a.flags & TURN_IS_ERROR) << "code " << a.code;
    EXPECT_TRUE(a.flags & TURN_HAS_RELAYED_ADDRESS);
    EXPECT_TRUE(a.flags & TURN_HAS_MAPPED_ADDRESS);
    EXPECT_TRUE(a.flags & TURN_HAS_LIFETIME);
    ASSERT_TRUE(a.flags & TURN_HAS_RESERVATION_TOKEN);
    EXPECT_EQ(0, memcmp(a.relayed, kLoopback, 16));
    EXPECT_EQ(0, a.relayedPort % 2);
    EXPECT_EQ(0, memcmp(a.mapped, kLoopback, 16));
    EXPECT_EQ(client.port, a.mappedPort);
    EXPECT_GT(a.lifetime, 0u);
    Allocation rtp = a;

    // The RTCP client (its own nonce) presents the token and gets the next port.
    Udp rtcpClient;
    char* rtcpRealm = nullptr;
    char* rtcpNonce = nullptr;
    StunNewTransactionId(t);
    b = Exchange(rtcpClient, TurnBuildAllocateRequest(t, kUser, nullptr, nullptr, nullptr, 0x11000800, 0, rtp.token, &len), len);
    a = Allocation();
    EXPECT_TRUE(ReadAllocate(b, t, nullptr, a, &rtcpRealm, &rtcpNonce));
    EXPECT_EQ(TURN_CODE(401), a.code);
    StunNewTransactionId(t);
    b = Exchange(rtcpClient,
                 TurnBuildAllocateRequest(t, kUser, password.c_str(), rtcpRealm, rtcpNonce, 0x11000800, 0, rtp.token, &len),
                 len);
    a = Allocation();
    EXPECT_TRUE(ReadAllocate(b, t, password.c_str(), a, &rtcpRealm, &rtcpNonce));
    free(rtcpRealm);
    free(rtcpNonce);
    ASSERT_FALSE(a.flags & TURN_IS_ERROR) << "code " << a.code;
    EXPECT_EQ(rtp.relayedPort + 1, a.relayedPort);

    // Refresh with a lifetime.
    StunNewTransactionId(t);
    b = Exchange(client, TurnBuildRefreshRequest(t, kUser, password.c_str(), realm, nonce, TURN_FLAG_LIFETIME, 1200, &len), len);
    u32 flags = 0, lifetime = 0;
    int code = 0;
    ASSERT_TRUE(TurnReadRefreshResponse(b.data(), (int)b.size(), kUser, password.c_str(), t, &realm, &nonce, &flags,
                                        &code, &lifetime));
    EXPECT_FALSE(flags & TURN_IS_ERROR) << "code " << code;
    EXPECT_EQ(1200u, lifetime); // within the server's 600 to 3600 s

    // Bind channel 0x4001 to a peer and relay one ChannelData message to it.
    Udp peer;
    StunNewTransactionId(t);
    b = Exchange(client,
                 TurnBuildChannelBindRequest(t, kUser, password.c_str(), realm, nonce, 0x4001, kLoopback, peer.port, &len),
                 len);
    u16 channel = 0;
    ASSERT_TRUE(TurnReadChannelBindResponse(b.data(), (int)b.size(), kUser, password.c_str(), t, &realm, &nonce, &channel,
                                            &flags, &code));
    EXPECT_FALSE(flags & TURN_IS_ERROR) << "code " << code;
    EXPECT_EQ(0x4001, channel);
    const uint8_t data[] = {0x40, 0x01, 0x00, 0x05, 'h', 'e', 'l', 'l', 'o', 0, 0, 0};
    Bytes got;
    for (int i = 0; i < 10 && got.empty(); i++) {
        client.Send(data, sizeof(data), serverPort);
        got = peer.Recv(200);
    }
    EXPECT_EQ(Bytes({'h', 'e', 'l', 'l', 'o'}), got);

    // A wrong password is refused.
    StunNewTransactionId(t);
    b = Exchange(client, TurnBuildRefreshRequest(t, kUser, "not-the-password", realm, nonce, 0, 0, &len), len);
    flags = 0;
    code = 0;
    ASSERT_TRUE(TurnReadRefreshResponse(b.data(), (int)b.size(), kUser, "not-the-password", t, &realm, &nonce, &flags,
                                        &code, &lifetime));
    EXPECT_TRUE(flags & TURN_IS_ERROR);
    EXPECT_EQ(TURN_CODE(401), code);

    // Lifetime 0 releases the allocation.
    StunNewTransactionId(t);
    b = Exchange(client, TurnBuildRefreshRequest(t, kUser, password.c_str(), realm, nonce, TURN_FLAG_LIFETIME, 0, &len), len);
    flags = 0;
    ASSERT_TRUE(TurnReadRefreshResponse(b.data(), (int)b.size(), kUser, password.c_str(), t, &realm, &nonce, &flags,
                                        &code, &lifetime));
    EXPECT_FALSE(flags & TURN_IS_ERROR) << "code " << code;
    EXPECT_EQ(0u, lifetime);
}

} // namespace
