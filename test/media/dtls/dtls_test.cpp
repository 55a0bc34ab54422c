// The DTLS endpoint between two endpoints of its own: handshake and keys, the peer's proof,
// the fingerprint check, cutting at record boundaries, retransmission and alerts.
#include <gtest/gtest.h>

#include <functional>

#include "media/dtls/dtls_records.h"
#include "test/media/dtls/dtls_pair.h"
#include "test/sdk/common/loop/no_result_inside_call.h"

namespace {

// Two ends whose calls are checked: no report may come from inside one of them.
struct Pair {
    IoMux* loop = IoMux::Create(false, 0, false);
    DtlsEnd client{loop, 1, 4000};
    DtlsEnd server{loop, 2, 5000};
    NoResultInsideCall calls;
    Pair()
    {
        client.user.onResult = server.user.onResult = [this](const char* name) { calls.Result(name); };
    }
    ~Pair()
    {
        EXPECT_TRUE(calls.NoneInside());
        delete loop;
    }

    void Start(bool wrongFingerprint = false)
    {
        calls.Call([&] { StartBoth(wrongFingerprint); });
    }
    void StartBoth(bool wrongFingerprint)
    {
        std::vector<byte> fpForServer = client.context.fingerprint;
        if (wrongFingerprint) fpForServer[5] ^= 1;
        std::string serverAddress = "127.0.0.2:5000", clientAddress = "127.0.0.1:4000";
        server.dtls.dtlsConnect(true, 0, clientAddress.c_str(), server.context.ctx.get(), fpForServer.data(),
                                (u8)fpForServer.size(), false);
        client.dtls.dtlsConnect(false, 0, serverAddress.c_str(), client.context.ctx.get(),
                                server.context.fingerprint.data(), (u8)server.context.fingerprint.size(), false);
    }
    // Moves datagrams until both ends are quiet; keep may drop one.
    void Exchange(const std::function<bool(const Datagram&, bool fromClient)>& keep = nullptr)
    {
        for (int round = 0; round < 100; round++) {
            std::vector<Datagram> c = client.user.Take(), s = server.user.Take();
            if (c.empty() && s.empty()) break;
            calls.Call([&] {
                for (const Datagram& d : c)
                    if (!keep || keep(d, true)) server.Receive(d, client.address, client.port);
                for (const Datagram& d : s)
                    if (!keep || keep(d, false)) client.Receive(d, server.address, server.port);
            });
        }
        loop->RunExecs();
    }
    // Runs the handshake to its end without running the loop: the connected reports are pending.
    void HandshakeWithoutLoop()
    {
        Start();
        for (int round = 0; round < 100; round++) {
            std::vector<Datagram> c = client.user.Take(), s = server.user.Take();
            if (c.empty() && s.empty()) break;
            calls.Call([&] {
                for (const Datagram& d : c) server.Receive(d, client.address, client.port);
                for (const Datagram& d : s) client.Receive(d, server.address, server.port);
            });
        }
    }
};

TEST(Dtls, HandshakeGivesBothEndsTheSameKeysAndCarriesData)
{
    Pair p;
    p.Start();
    EXPECT_EQ(p.client.user.timerStarts.at(0), 20);
    EXPECT_EQ(p.server.user.timerStarts.at(0), 5000);
    p.Exchange();
    EXPECT_EQ(p.client.dtls.State(), DtlsState::Connected);
    EXPECT_EQ(p.server.dtls.State(), DtlsState::Connected);
    EXPECT_EQ(p.client.user.connected, 1);
    EXPECT_EQ(p.server.user.connected, 1);
    EXPECT_EQ(p.client.user.keys.size(), 60u);
    EXPECT_EQ(p.client.user.keys, p.server.user.keys);
    EXPECT_EQ(p.client.user.profile, "SRTP_AES128_CM_SHA1_80");
    EXPECT_TRUE(p.client.dtls.Associated());
    EXPECT_TRUE(p.server.dtls.Associated());
    EXPECT_EQ(p.client.user.timer, -1);
    Datagram hello = {1, 2, 3, 4, 5};
    p.client.dtls.sendApplicationData(hello.data(), hello.size());
    p.server.dtls.sendApplicationData(hello.data(), hello.size());
    p.Exchange();
    EXPECT_EQ(p.server.user.received, std::vector<Datagram>{hello});
    EXPECT_EQ(p.client.user.received, std::vector<Datagram>{hello});
    // A close_notify from one end closes the other with error 0.
    p.client.dtls.Close();
    p.loop->RunExecs();
    EXPECT_EQ(p.client.user.closed, std::vector<int>{0});
}

// After the handshake only the peer's address and port are heard: a well-formed plaintext
// close_notify from anywhere else would end the association.
TEST(Dtls, AfterTheHandshakeOnlyThePeerIsHeard)
{
    Pair p;
    p.Start();
    p.Exchange();
    ASSERT_EQ(p.server.dtls.State(), DtlsState::Connected);
    const Datagram closeNotify = {21, 0xFE, 0xFD, 0, 0, 0, 0, 0, 0, 0, 9, 0, 2, 1, 0};
    struct Case {
        const char* name;
        std::vector<byte> address;
        u16 port;
    };
    const Case strangers[] = {
        {"another port", p.client.address, u16(p.client.port + 1)},
        {"another address", MappedAddress(3), p.client.port},
    };
    for (const Case& k : strangers) {
        Datagram d = closeNotify;
        EXPECT_FALSE(p.server.dtls.dtlsRecv(d.data(), d.size(), k.address.data(), k.port)) << k.name;
        p.loop->RunExecs();
        EXPECT_TRUE(p.server.user.closed.empty()) << k.name;
        EXPECT_EQ(p.server.dtls.State(), DtlsState::Connected) << k.name;
    }
    // The same record from the peer is taken.
    p.server.Receive(closeNotify, p.client.address, p.client.port);
    p.loop->RunExecs();
    EXPECT_EQ(p.server.user.closed, std::vector<int>{DTLS_CLOSED});
}

// The client's handshake begins from one of its addresses and goes on from another once ICE
// has moved the pair there (a browser nominating a second pair): the server refuses the rest of
// it from the new address until it is told the peer moved, and then completes.
TEST(Dtls, AnAssociationFollowsThePeerToWhereIceMovedIt)
{
    for (bool told : {false, true}) {
        SCOPED_TRACE(told ? "told" : "not told");
        Pair p;
        p.Start();
        const std::vector<byte> moved = MappedAddress(3);
        for (int round = 0; round < 100; round++) {
            std::vector<Datagram> c = p.client.user.Take(), s = p.server.user.Take();
            if (c.empty() && s.empty()) break;
            p.calls.Call([&] {
                for (const Datagram& d : c) {
                    bool after = p.server.dtls.Associated();
                    if (after && told) p.server.dtls.dtlsPeerMoved(moved.data(), p.client.port);
                    p.server.Receive(d, after ? moved : p.client.address, p.client.port);
                }
                for (const Datagram& d : s) p.client.Receive(d, p.server.address, p.server.port);
            });
        }
        p.loop->RunExecs();
        EXPECT_EQ(p.server.dtls.State(), told ? DtlsState::Connected : DtlsState::Handshaking);
        EXPECT_EQ(p.client.user.keys, p.server.user.keys);
    }
}

TEST(Dtls, WrongFingerprintFailsWithoutKeys)
{
    Pair p;
    p.Start(true);
    p.Exchange();
    EXPECT_EQ(p.server.user.closed, std::vector<int>{DTLS_HANDSHAKE_FAILED});
    EXPECT_TRUE(p.server.user.keys.empty());
    EXPECT_EQ(p.server.user.connected, 0);
    EXPECT_EQ(p.server.dtls.State(), DtlsState::Idle);
}

TEST(Dtls, ReportsComeFromALaterPass)
{
    Pair p;
    p.HandshakeWithoutLoop();
    EXPECT_EQ(p.client.dtls.State(), DtlsState::Connected);
    EXPECT_EQ(p.client.user.connected, 0);
    // A close before the report runs replaces it.
    p.calls.Call([&] { p.server.dtls.Close(); });
    EXPECT_TRUE(p.server.user.closed.empty());
    p.loop->RunExecs();
    EXPECT_EQ(p.client.user.connected, 1);
    EXPECT_EQ(p.server.user.connected, 0);
    EXPECT_EQ(p.server.user.closed, std::vector<int>{0});
}

// The endpoint is the call its connected report is posted as: run from the loop, it tells the
// user the endpoint's id.
TEST(Dtls, PostedEndpointReportsConnected)
{
    IoMux* loop = IoMux::Create(false, 0, false);
    RecordingDtlsUser user;
    {
        Dtls dtls(loop, &user, 4, nullptr);
        UIoExec* exec = &dtls;
        loop->PostExec(exec, nullptr);
        EXPECT_EQ(user.connected, 0);
        loop->RunExecs();
        EXPECT_EQ(user.connected, 1);
        EXPECT_EQ(user.connectedId, 4u);
    }
    delete loop;
}

// What becomes of the connected report still pending when the owner ends or replaces the
// connection (a close reports instead of it: ReportsComeFromALaterPass): an abort reports
// nothing, and so does an abort of a new connection made after a close not yet reported.
TEST(Dtls, PendingReportsWhenTheConnectionEnds)
{
    struct Case {
        const char* name;
        std::function<void(Pair&)> end;
        int connected;
        std::vector<int> closed;
    };
    auto reconnect = [](Pair& p) {
        p.client.dtls.dtlsConnect(false, 0, "127.0.0.2:5000", p.client.context.ctx.get(),
                                  p.server.context.fingerprint.data(), (u8)p.server.context.fingerprint.size(), false);
    };
    const Case cases[] = {
        {"abort", [](Pair& p) { p.client.dtls.Abort(); }, 0, {}},
        {"close then abort", [](Pair& p) { p.client.dtls.Close(); p.client.dtls.Abort(); }, 0, {DTLS_CLOSED}},
        {"close, connect again", [&](Pair& p) { p.client.dtls.Close(); reconnect(p); }, 0, {DTLS_CLOSED}},
        {"close, connect again, abort",
         [&](Pair& p) {
             p.client.dtls.Close();
             reconnect(p);
             p.client.dtls.Abort();
         },
         0, {}},
        {"connect again", reconnect, 0, {}},
    };
    for (const Case& k : cases) {
        Pair p;
        p.HandshakeWithoutLoop();
        ASSERT_EQ(p.client.dtls.State(), DtlsState::Connected) << k.name;
        p.calls.Call([&] { k.end(p); });
        p.loop->RunExecs();
        EXPECT_EQ(p.client.user.connected, k.connected) << k.name;
        EXPECT_EQ(p.client.user.closed, k.closed) << k.name;
    }
}

TEST(Dtls, ClientWithoutAnswerGivesUpAfterTenSends)
{
    IoMux* loop = IoMux::Create(false, 0, false);
    {
        DtlsEnd c(loop, 1, 4000);
        DtlsContext other;
        c.dtls.dtlsConnect(false, 0, "127.0.0.2:5000", c.context.ctx.get(), other.fingerprint.data(), 32, false);
        int sends = 0, total = 0;
        while (c.user.closed.empty() && sends < 20) {
            sends += c.user.Take().empty() ? 0 : 1;
            total += c.user.timer;
            c.dtls.dtlsTimeout();
            loop->RunExecs();
        }
        EXPECT_EQ(sends, 10);
        EXPECT_EQ(total, 20460);  // 20 + 40 + ... + 10240 ms
        EXPECT_EQ(c.user.closed, std::vector<int>{DTLS_RETRANSMIT_LIMIT});
        EXPECT_EQ(std::vector<int>(c.user.timerStarts.begin(), c.user.timerStarts.begin() + 4),
                  (std::vector<int>{20, 40, 80, 160}));
    }
    delete loop;
}

TEST(Dtls, ServerWaitingForClientHelloGivesUp)
{
    IoMux* loop = IoMux::Create(false, 0, false);
    {
        DtlsEnd s(loop, 2, 5000);
        DtlsContext other;
        s.dtls.dtlsConnect(true, 0, "127.0.0.1:4000", s.context.ctx.get(), other.fingerprint.data(), 32, false);
        while (s.user.closed.empty() && s.user.timerStarts.size() < 10) {
            s.dtls.dtlsTimeout();
            loop->RunExecs();
        }
        EXPECT_EQ(s.user.timerStarts, (std::vector<int>{5000, 2000, 4000, 8000, 16000}));
        EXPECT_EQ(s.user.closed, std::vector<int>{DTLS_RETRANSMIT_LIMIT});
        EXPECT_TRUE(s.user.sent.empty());
    }
    delete loop;
}

TEST(Dtls, RepeatedPeerFlightIsAnsweredWithOurs)
{
    Pair p;
    p.Start();
    // The server's answer to the first (cookie-less) ClientHello is lost once; the client
    // repeats its ClientHello on its timer, and the server answers that at once.
    std::vector<Datagram> hello = p.client.user.Take();
    for (const Datagram& d : hello) p.server.Receive(d, p.client.address, p.client.port);
    std::vector<Datagram> verify = p.server.user.Take();
    ASSERT_FALSE(verify.empty());
    for (const Datagram& d : hello) p.server.Receive(d, p.client.address, p.client.port);
    EXPECT_FALSE(p.server.user.Take().empty());
}

TEST(Dtls, DatagramsTakenOrLeft)
{
    Pair p;
    p.Start();
    auto record = [](byte type, size_t payload) {
        Datagram d(13 + payload, 0x42);
        const byte head[13] = {type, 0xFE, 0xFD, 0, 0, 0, 0, 0, 0, 0, 0, (byte)(payload >> 8), (byte)payload};
        std::copy(head, head + 13, d.begin());
        return d;
    };
    struct Case {
        const char* name;
        Datagram d;
        bool taken;
    };
    Datagram twoRecords = record(22, 20);
    Datagram broken = record(22, 100);
    broken.resize(40);
    twoRecords.insert(twoRecords.end(), broken.begin(), broken.end());
    const Case cases[] = {
        {"13 bytes", Datagram(13, 22), false},
        {"content type 24", record(24, 10), false},
        {"content type 19", record(19, 10), false},
        {"record longer than the datagram", broken, false},
        {"second record malformed", twoRecords, true},
    };
    for (const Case& k : cases)
        EXPECT_EQ(p.server.dtls.dtlsRecv(k.d.data(), k.d.size(), p.client.address.data(), p.client.port), k.taken)
            << k.name;
}

TEST(Dtls, HandshakeOutputCutAtRecordBoundaries)
{
    auto output = [](std::vector<size_t> records) {
        Datagram d;
        for (size_t r : records) {
            Datagram rec = {22, 0xFE, 0xFD, 0, 0, 0, 0, 0, 0, 0, 0, (byte)((r - 13) >> 8), (byte)(r - 13)};
            rec.resize(r, 0);
            d.insert(d.end(), rec.begin(), rec.end());
        }
        return d;
    };
    struct Case {
        std::vector<size_t> records;
        std::vector<size_t> datagrams;
    };
    const Case cases[] = {
        {{500, 500, 500, 500, 500}, {1000, 1000, 500}},
        {{600, 600, 600, 600, 600}, {600, 600, 600, 600, 600}},
        {{1180}, {1180}},
        {{590, 590}, {1180}},
        {{100, 1500, 100}, {100, 1500, 100}},
    };
    for (const Case& k : cases) {
        Datagram d = output(k.records);
        std::vector<size_t> got;
        DtlsCutDatagrams(d.data(), d.size(), 1180, [&](size_t, size_t len) { got.push_back(len); });
        EXPECT_EQ(got, k.datagrams);
    }
}

TEST(Dtls, InitializeReportsTheFingerprint)
{
    IoMux* loop = IoMux::Create(false, 0, false);
    {
        RecordingDtlsUser user;
        Dtls d(loop, &user, 3, nullptr);
        Datagram fp(48, 7);
        d.dtlsInitialize(fp.data(), fp.size());
        EXPECT_EQ(user.initialized, Datagram(32, 7));
        EXPECT_FALSE(user.dtlsDisabled);
        d.dtlsInitialize(nullptr, 0);
        EXPECT_TRUE(user.initialized.empty());
        EXPECT_TRUE(user.dtlsDisabled);
        // Nothing is sent while no connection exists.
        d.sendApplicationData(fp.data(), fp.size());
        EXPECT_TRUE(user.sent.empty());
    }
    delete loop;
}

TEST(Dtls, AlertsInPlaintext)
{
    struct Case {
        byte level, description;
        std::vector<int> closed;
    };
    const Case cases[] = {{1, 10, {}}, {2, 40, {DTLS_FATAL_ALERT}}, {1, 0, {DTLS_CLOSED}}};
    for (const Case& k : cases) {
        Pair p;
        p.Start();
        p.Exchange();
        Datagram alert = {21, 0xFE, 0xFD, 0, 0, 0, 0, 0, 0, 0, 9, 0, 2, k.level, k.description};
        p.server.Receive(alert, p.client.address, p.client.port);
        p.loop->RunExecs();
        EXPECT_EQ(p.server.user.closed, k.closed) << (int)k.description;
    }
}

}  // namespace
