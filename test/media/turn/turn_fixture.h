#pragma once
// A TURN client on a loop of the test's own, with the channel's side recorded (messages, timer,
// reports) and a scripted server that reads the client's requests and answers them. The server
// is written apart from the code under test: it walks the requests byte by byte, checks their
// integrity with OpenSSL and composes its answers with the STUN composer of the message tests.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "media/turn/turn.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux_clock.h"
#include "test/media/stun/stun_compose.h"
#include "test/media/turn/turn_reports.h"
#include "test/sdk/common/loop/loop_fixture.h"

namespace turn_test {

typedef std::vector<uint8_t> Bytes;
using stun_compose::Message;

const char* const kUser = "alice";
const char* const kPassword = "wonderland-42";
const char* const kRealm = "hublio.test";

// IPv4 addresses as the client keeps them (IPv4-mapped).
inline Bytes Mapped(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, a, b, c, d};
}

inline uint16_t Be16(const uint8_t* p)
{
    return (uint16_t)(p[0] << 8 | p[1]);
}

// One request as the server reads it.
struct Request {
    explicit Request(const Bytes& raw) : raw(raw)
    {
        EXPECT_GE(raw.size(), 20u);
        if (raw.size() < 20) return;
        type = Be16(raw.data());
        EXPECT_EQ(Be16(raw.data() + 2), raw.size() - 20) << "length field";
        for (size_t o = 20; o + 4 <= raw.size();) {
            uint16_t t = Be16(raw.data() + o), n = Be16(raw.data() + o + 2);
            if (o + 4 + n > raw.size()) break;
            if (!attrs.count(t)) attrs[t] = Bytes(raw.begin() + (long)o + 4, raw.begin() + (long)(o + 4 + n));
            if (t == 0x0008) integrityAt = o;
            o += 4 + (n + 3u) / 4 * 4;
        }
    }
    bool Has(uint16_t t) const { return attrs.count(t) != 0; }
    std::string Text(uint16_t t) const
    {
        auto i = attrs.find(t);
        return i == attrs.end() ? std::string() : std::string(i->second.begin(), i->second.end());
    }
    uint32_t Value32(uint16_t t) const
    {
        const Bytes& v = attrs.at(t);
        return (uint32_t)v[0] << 24 | v[1] << 16 | v[2] << 8 | v[3];
    }
    const uint8_t* Transaction() const { return raw.data() + 4; }
    uint16_t Channel() const { return Be16(raw.data() + 18); }
    Bytes TransactionBytes() const { return Bytes(raw.begin() + 4, raw.begin() + 20); }

    Bytes raw;
    uint16_t type = 0;
    std::map<uint16_t, Bytes> attrs;
    size_t integrityAt = 0;
};

inline std::string LongTermKey(const std::string& user, const std::string& realm, const std::string& password)
{
    std::string in = user + ":" + realm + ":" + password;
    uint8_t out[16];
    unsigned n = 0;
    EVP_Digest(in.data(), in.size(), out, &n, EVP_md5(), nullptr);
    return std::string((const char*)out, 16);
}

// The server's side: credentials, nonce and answers.
struct ScriptedServer {
    std::string realm = kRealm;
    std::string nonce = "nonce-1";
    std::string password = kPassword;

    std::string Key() const { return LongTermKey(kUser, realm, password); }

    // The request carries USERNAME, REALM, NONCE and a MESSAGE-INTEGRITY made with our key.
    bool Authentic(const Request& r) const
    {
        if (!r.integrityAt || r.Text(0x0006) != kUser || r.Text(0x0014) != realm || r.Text(0x0015) != nonce)
            return false;
        Bytes in(r.raw.begin(), r.raw.begin() + (long)r.integrityAt);
        in[2] = (uint8_t)((r.integrityAt + 4) >> 8);
        in[3] = (uint8_t)(r.integrityAt + 4);
        uint8_t mac[20];
        unsigned n = 0;
        std::string key = Key();
        HMAC(EVP_sha1(), key.data(), (int)key.size(), in.data(), in.size(), mac, &n);
        return memcmp(mac, r.raw.data() + r.integrityAt + 4, 20) == 0;
    }

    // An error answer; code as the number (401); shortCode: ERROR-CODE of 4 bytes, no phrase.
    Bytes Error(const Request& r, int code, bool withRealmNonce = true, bool shortCode = false) const
    {
        Message m((uint16_t)(r.type | 0x0110), r.Transaction());
        Bytes ec = {0, 0, (uint8_t)(code / 100), (uint8_t)(code % 100)};
        if (!shortCode) ec.insert(ec.end(), {'N', 'o', 'p', 'e'});
        m.Attr(0x0009, ec);
        if (withRealmNonce) m.Attr(0x0014, Bytes(realm.begin(), realm.end())).Attr(0x0015, Bytes(nonce.begin(), nonce.end()));
        return m.Done();
    }

    enum Integrity { Valid, Missing, WrongKey };

    // A success answer; extra adds attributes before the integrity.
    template <class F> Bytes Success(const Request& r, F extra, Integrity integrity = Valid) const
    {
        Message m((uint16_t)(r.type | 0x0100), r.Transaction());
        extra(m);
        if (integrity == Valid) m.Integrity(Key());
        if (integrity == WrongKey) m.Integrity(LongTermKey(kUser, realm, "not-" + password));
        return m.Done();
    }
    Bytes Success(const Request& r, Integrity integrity = Valid) const
    {
        return Success(r, [](Message&) {}, integrity);
    }

    // The Allocate's success: relayed 127.0.0.9:50000, mapped 127.0.0.2:40000, a token, 600 s.
    Bytes Allocated(const Request& r, Integrity integrity = Valid) const
    {
        return Success(
            r,
            [&](Message& m) {
                m.Address(0x0016, {127, 0, 0, 9}, 50000, r.Transaction())
                    .Address(0x0020, {127, 0, 0, 2}, 40000, r.Transaction())
                    .Attr(0x0022, {1, 2, 3, 4, 5, 6, 7, 8})
                    .Attr32(0x000D, 600);
            },
            integrity);
    }
    Bytes Lifetime(const Request& r, uint32_t seconds) const
    {
        return Success(r, [&](Message& m) { m.Attr32(0x000D, seconds); });
    }
};

class FakeClock : public IIoMuxClock {
public:
    void Sample(long* seconds, long* milliseconds) override
    {
        *seconds = (long)(ms / 1000);
        *milliseconds = (long)(ms % 1000);
    }
    uint64_t ms = 1000000;
};

class TestLog : public IInstanceLog {
public:
    const char* GetAppName() override { return "turn"; }
    const char* GetAppDomain() override { return "test"; }
};

// The channel's side, recording what the client does.
class FakeChannel : public TurnUser {
public:
    void TurnSend(void* context, const byte* data, int len) override
    {
        EXPECT_EQ(this, context);
        sent.emplace_back(data, data + len);
    }
    void TurnTimerStart(void*, unsigned ms) override { timer = (int)ms; }
    void TurnTimerStop(void*) override { timer = -1; }
    void TurnAllocated(void*) override { reports.push_back("allocated"); }
    void TurnReleased(void*) override { reports.push_back("released"); }
    void turnFailed(void*, int error, const char* text) override { reports.push_back(TurnFailure(error, text)); }
    bool TurnNewLocalPort(void*) override
    {
        portsAsked++;
        if (!newPorts) return false;
        newPorts--;
        return true;
    }

    // The messages sent since the last call.
    std::vector<Bytes> Take()
    {
        std::vector<Bytes> s;
        s.swap(sent);
        return s;
    }

    std::vector<Bytes> sent;
    std::vector<std::string> reports;
    int timer = -1;
    // New local ports the channel can still give, and how often it was asked.
    int newPorts = 0;
    int portsAsked = 0;
};

class TurnTest : public LoopTest {
protected:
    void SetUp() override
    {
        LoopTest::SetUp();
        log.logFlags = TURN_LOG_FLAG;
        channel.SetTurnCredentials(kUser, kPassword);
        turn = new Turn(mux, &log, &channel, &channel, 0);
        turn->SetClock(&clock);
    }
    void TearDown() override
    {
        mux->RunExecs();
        delete turn;
        LoopTest::TearDown();
    }

    // Hands an answer of the server to the client as the channel would.
    bool Deliver(const Bytes& m)
    {
        static const Bytes server = Mapped(127, 0, 0, 1), local = Mapped(127, 0, 0, 2);
        return turn->iceTurnRecv(nullptr, server.data(), 3478, 40000, local.data(), m.data(), (int)m.size());
    }
    // The reports posted so far, after the loop has run them.
    std::vector<std::string> Reports()
    {
        mux->RunExecs();
        std::vector<std::string> r;
        r.swap(channel.reports);
        return r;
    }
    // The single request sent since the last look (over UDP: the same one twice when twice).
    Request Sent(bool twice)
    {
        std::vector<Bytes> s = channel.Take();
        EXPECT_EQ(twice ? 2u : 1u, s.size());
        if (s.empty()) return Request(Bytes(20));
        if (s.size() == 2) {
            EXPECT_EQ(s[0], s[1]);
        }
        return Request(s[0]);
    }
    // Back to Idle, whatever the client was doing, with its reports and messages dropped.
    void Reset()
    {
        if (turn->State() != TurnState::Idle) turn->turnTcpShutdown();
        Reports();
        channel.Take();
    }
    // Start, 401, answer with credentials: an allocation held in state Allocated.
    Request Allocate(u32 flags = 0x11000000)
    {
        turn->startAllocation(flags);
        Request first = Sent(true);
        Deliver(server.Error(first, 401));
        Request withCredentials = Sent(true);
        EXPECT_TRUE(server.Authentic(withCredentials));
        Deliver(server.Allocated(withCredentials));
        EXPECT_EQ(TurnState::Allocated, turn->State());
        EXPECT_EQ((std::vector<std::string>{"allocated"}), Reports());
        return withCredentials;
    }

    TestLog log;
    FakeClock clock;
    FakeChannel channel;
    ScriptedServer server;
    Turn* turn = nullptr;
};

} // namespace turn_test
