// The DTLS datagrams a media channel keeps while ICE chooses its pair: only while a Connect
// waits for its verdict, only DTLS records, the first few; at the verdict those of the chosen
// remote address and port go to the component's endpoint in the order they came.
#include "media/session/early_dtls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "media/dtls/dtls.h"

namespace {

class RecordingDtls : public IDtls {
public:
    void dtlsInitialize(const byte*, size_t) override {}
    void dtlsConnect(bool, unsigned, const char*, ISSLSocketContext*, const byte*, u8, bool) override {}
    void dtlsUnpause() override {}
    void dtlsTimeout() override {}
    void Close() override {}
    void sendApplicationData(const byte*, size_t) override {}
    bool dtlsRecv(const byte* data, size_t length, const byte* address, u16 port) override
    {
        received.emplace_back(data, data + length);
        fromPorts.push_back(port);
        EXPECT_EQ(memcmp(address, from, 16), 0);
        return true;
    }
    void dtlsPeerMoved(const byte*, u16) override {}
    void Abort() override {}

    byte from[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 3};
    std::vector<std::vector<byte>> received;
    std::vector<u16> fromPorts;
};

const byte kPeer[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 3};
const byte kOther[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 9};

// A record of the given content type whose second byte tells the datagrams apart.
std::vector<byte> Record(byte type, byte mark) { return {type, mark, 0xfd, 0, 0}; }

void Keep(EarlyDtls& e, bool rtcp, const std::vector<byte>& d, const byte* addr, u16 port)
{
    e.Keep(rtcp, d.data(), d.size(), addr, port);
}

TEST(EarlyDtls, KeptOnlyWhileAConnectWaitsForItsVerdict)
{
    EarlyDtls e;
    Keep(e, false, Record(22, 1), kPeer, 5000);
    EXPECT_EQ(e.Size(), 0u) << "kept before any Connect";
    e.Open();
    Keep(e, false, Record(22, 2), kPeer, 5000);
    RecordingDtls dtls;
    e.Take(false, kPeer, 5000, &dtls);
    Keep(e, false, Record(22, 3), kPeer, 5000);
    EXPECT_EQ(e.Size(), 0u) << "kept after the verdict";
    ASSERT_EQ(dtls.received.size(), 1u);
    EXPECT_EQ(dtls.received[0], Record(22, 2));
    e.Open();
    Keep(e, false, Record(22, 4), kPeer, 5000);
    e.Close();
    EXPECT_EQ(e.Size(), 0u);
}

// Content types 20 to 63 are DTLS; STUN (0 to 3) and anything above stays out. The first four
// are kept.
TEST(EarlyDtls, OnlyTheFirstFewDtlsRecords)
{
    EarlyDtls e;
    e.Open();
    for (byte type : {0, 1, 19, 64, 128}) Keep(e, false, Record(type, 0), kPeer, 5000);
    EXPECT_EQ(e.Size(), 0u);
    for (byte i = 0; i < 6; i++) Keep(e, false, Record(i % 2 ? 20 : 63, i), kPeer, 5000);
    EXPECT_EQ(e.Size(), EarlyDtls::capacity);
    RecordingDtls dtls;
    e.Take(false, kPeer, 5000, &dtls);
    ASSERT_EQ(dtls.received.size(), 4u);
    for (byte i = 0; i < 4; i++) EXPECT_EQ(dtls.received[i], Record(i % 2 ? 20 : 63, i));
}

// At the verdict each component's endpoint gets what came on its socket from the chosen
// address and port, in order; the rest is dropped.
TEST(EarlyDtls, TheChosenPairsOwnInOrder)
{
    EarlyDtls e;
    e.Open();
    Keep(e, false, Record(22, 1), kPeer, 5000);
    Keep(e, false, Record(22, 2), kOther, 5000);
    Keep(e, true, Record(22, 3), kPeer, 5001);
    Keep(e, false, Record(22, 4), kPeer, 5002);
    RecordingDtls rtp, rtcp;
    e.Take(false, kPeer, 5000, &rtp);
    e.Take(true, kPeer, 5001, &rtcp);
    EXPECT_EQ(rtp.received, (std::vector<std::vector<byte>>{Record(22, 1)}));
    EXPECT_EQ(rtp.fromPorts, (std::vector<u16>{5000}));
    EXPECT_EQ(rtcp.received, (std::vector<std::vector<byte>>{Record(22, 3)}));
    EXPECT_EQ(e.Size(), 0u);
    // Without an endpoint for the component its datagrams are dropped all the same.
    e.Open();
    Keep(e, true, Record(22, 5), kPeer, 5001);
    e.Take(true, kPeer, 5001, nullptr);
    EXPECT_EQ(e.Size(), 0u);
}

}  // namespace
