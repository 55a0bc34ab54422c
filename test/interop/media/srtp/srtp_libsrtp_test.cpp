// Our SRTP session against libsrtp2: each protects, the other unprotects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "media/srtp/srtp.h"
#include "test/interop/media/srtp/libsrtp_peer.h"

namespace {

typedef std::vector<unsigned char> Bytes;

const unsigned char kKey[16] = {0xe1, 0xf9, 0x7a, 0x0d, 0x3e, 0x01, 0x8b, 0xe0,
                                0xd6, 0x4f, 0xa3, 0x2c, 0x06, 0xde, 0x41, 0x39};
const unsigned char kSalt[14] = {0x0e, 0xc6, 0x75, 0xad, 0x49, 0x8a, 0xfe, 0xeb, 0xb6, 0x96, 0x0b, 0x3a, 0xab, 0xe6};

struct Profile {
    const char* name;
    bool tag32;
};
const Profile kProfiles[] = {{"SRTP_AES128_CM_SHA1_80", false}, {"SRTP_AES128_CM_SHA1_32", true}};

// Packet i of a stream: sequence numbers from 0xfff0 across the wrap, header shapes rotating
// through plain, CSRCs, extension, both; payload sizes from 0 to 1200.
struct RtpPacket {
    Bytes header, payload;
    Bytes Whole() const
    {
        Bytes b = header;
        b.insert(b.end(), payload.begin(), payload.end());
        return b;
    }
};

RtpPacket makePacket(int i)
{
    uint16_t seq = (uint16_t)(0xfff0 + i);
    uint32_t ts = 1000u + 160u * (unsigned)i;
    RtpPacket p;
    int shape = i % 4;
    int csrcs = shape & 1 ? 1 + i % 3 : 0;
    bool ext = shape & 2;
    p.header = {(unsigned char)(0x80 | (ext ? 0x10 : 0) | csrcs), (unsigned char)(i == 0 ? 0xE0 : 0x60),
                (unsigned char)(seq >> 8), (unsigned char)seq, (unsigned char)(ts >> 24), (unsigned char)(ts >> 16),
                (unsigned char)(ts >> 8), (unsigned char)ts, 0x11, 0x22, 0x33, 0x44};
    // Room for the largest header below: GCC 12 falsely warns about the move a reallocation makes.
    p.header.reserve(12 + 4 * 3 + 4 + 4 * 2);
    for (int c = 0; c < csrcs; c++) p.header.insert(p.header.end(), {0xca, 0xfe, 0x00, (unsigned char)c});
    if (ext) {
        int words = 1 + i % 2;
        p.header.insert(p.header.end(), {0xbe, 0xde, 0x00, (unsigned char)words});
        for (int w = 0; w < words; w++) p.header.insert(p.header.end(), {0x10, (unsigned char)i, 0x00, 0x00});
    }
    size_t sizes[] = {160, 1200, 0, 20, 33};
    size_t n = sizes[i % 5];
    for (size_t k = 0; k < n; k++) p.payload.push_back((unsigned char)(k * 31 + (size_t)i));
    return p;
}

const int kPackets = 40; // 0xfff0 .. 0x0017

Bytes ours(ISrtpSession* s, const RtpPacket& p)
{
    int len = 0;
    unsigned char* out =
        s->ProtectRtp(p.header.data(), (int)p.header.size(), p.payload.data(), (int)p.payload.size(), &len);
    Bytes b(out, out + len);
    free(out);
    return b;
}

Bytes rtcpPacket(int i)
{
    // A receiver report with one report block (32 bytes), then an SDES chunk of varying size.
    Bytes b = {0x81, 201, 0x00, 0x07, 0x11, 0x22, 0x33, 0x44};
    for (int k = 0; k < 24; k++) b.push_back((unsigned char)(k + i));
    b.insert(b.end(), {0x81, 202, 0x00, 0x03, 0x11, 0x22, 0x33, 0x44, 0x01, 0x02, 'h', 'i'});
    for (int k = 0; k < i % 3; k++) b.insert(b.end(), {0, 0, 0, 0});
    b[b.size() - 4 * (size_t)(i % 3) - 9] = (unsigned char)(0x03 + i % 3); // length in words - 1
    return b;
}

TEST(SrtpInterop, OursProtectLibsrtpUnprotects)
{
    for (auto& prof : kProfiles) {
        std::unique_ptr<ISrtpSession> tx(ISrtpSession::Create(kKey, kSalt, prof.name));
        LibSrtpPeer rx(kKey, kSalt, prof.tag32, false);
        ASSERT_TRUE(rx.ok);
        for (int i = 0; i < kPackets; i++) {
            RtpPacket p = makePacket(i);
            Bytes s = ours(tx.get(), p);
            ASSERT_TRUE(rx.Unprotect(s)) << prof.name << " packet " << i;
            EXPECT_EQ(p.Whole(), s) << prof.name << " packet " << i;
        }
        for (int i = 0; i < 5; i++) {
            Bytes r = rtcpPacket(i);
            int len = 0;
            unsigned char* out = tx->ProtectRtcp(r.data(), (int)r.size(), &len);
            Bytes s(out, out + len);
            free(out);
            ASSERT_TRUE(rx.Unprotect(s, true)) << prof.name << " rtcp " << i;
            EXPECT_EQ(r, s);
        }
    }
}

TEST(SrtpInterop, LibsrtpProtectsOursUnprotect)
{
    for (auto& prof : kProfiles) {
        LibSrtpPeer tx(kKey, kSalt, prof.tag32, true);
        ASSERT_TRUE(tx.ok);
        std::unique_ptr<ISrtpSession> rx(ISrtpSession::Create(kKey, kSalt, prof.name));
        Bytes late;
        for (int i = 0; i < kPackets; i++) {
            RtpPacket p = makePacket(i);
            Bytes s = p.Whole();
            ASSERT_TRUE(tx.Protect(s));
            // Hold back 0xffff until after the wrap: it must still use the old rollover counter.
            if (i == 15) {
                late = s;
                continue;
            }
            int len = rx->UnprotectRtp(s.data(), (int)s.size());
            ASSERT_EQ((int)p.Whole().size(), len) << prof.name << " packet " << i;
            EXPECT_EQ(p.Whole(), Bytes(s.begin(), s.begin() + len));
            if (i == 18) {
                int l = rx->UnprotectRtp(late.data(), (int)late.size());
                RtpPacket q = makePacket(15);
                ASSERT_EQ((int)q.Whole().size(), l) << prof.name;
                EXPECT_EQ(q.Whole(), Bytes(late.begin(), late.begin() + l));
            }
        }
        for (int i = 0; i < 5; i++) {
            Bytes r = rtcpPacket(i), s = r;
            ASSERT_TRUE(tx.Protect(s, true));
            int len = rx->UnprotectRtcp(s.data(), (int)s.size());
            ASSERT_EQ((int)r.size(), len) << prof.name << " rtcp " << i;
            EXPECT_EQ(r, Bytes(s.begin(), s.begin() + len));
        }
    }
}

TEST(SrtpInterop, TamperedPacketsFailOnBothSides)
{
    for (auto& prof : kProfiles) {
        RtpPacket p = makePacket(3);
        Bytes r = rtcpPacket(1);

        std::unique_ptr<ISrtpSession> ourTx(ISrtpSession::Create(kKey, kSalt, prof.name));
        Bytes s = ours(ourTx.get(), p);
        int len = 0;
        unsigned char* out = ourTx->ProtectRtcp(r.data(), (int)r.size(), &len);
        Bytes sr(out, out + len);
        free(out);
        for (size_t i = 0; i < s.size(); i += 7) {
            LibSrtpPeer rx(kKey, kSalt, prof.tag32, false);
            Bytes m = s;
            m[i] ^= 0x10;
            EXPECT_FALSE(rx.Unprotect(m)) << prof.name << " byte " << i;
        }
        for (size_t i = 0; i < sr.size(); i += 3) {
            LibSrtpPeer rx(kKey, kSalt, prof.tag32, false);
            Bytes m = sr;
            m[i] ^= 0x10;
            EXPECT_FALSE(rx.Unprotect(m, true)) << prof.name << " rtcp byte " << i;
        }

        LibSrtpPeer libTx(kKey, kSalt, prof.tag32, true);
        Bytes l = p.Whole();
        ASSERT_TRUE(libTx.Protect(l));
        Bytes lr = r;
        ASSERT_TRUE(libTx.Protect(lr, true));
        std::unique_ptr<ISrtpSession> ourRx(ISrtpSession::Create(kKey, kSalt, prof.name));
        for (size_t i = 0; i < l.size(); i++) {
            Bytes m = l;
            m[i] ^= 0x10;
            EXPECT_EQ(0, ourRx->UnprotectRtp(m.data(), (int)m.size())) << prof.name << " byte " << i;
        }
        for (size_t i = 0; i < lr.size(); i++) {
            Bytes m = lr;
            m[i] ^= 0x10;
            EXPECT_EQ(0, ourRx->UnprotectRtcp(m.data(), (int)m.size())) << prof.name << " rtcp byte " << i;
        }
    }
}

// Packets delivered as a bad network and an attacker would: in order, late, twice, long after;
// our receiver accepts exactly those that libsrtp2's (its default window of 128) accepts, SRTP
// across the sequence wrap and SRTCP, and refuses every copy of a packet already taken.
TEST(SrtpInterop, ReplaysAndLatePacketsAsLibsrtpJudgesThem)
{
    // The order of delivery of packets 0..count-1: mostly the next, at times a gap, at times one
    // from up to 170 back.
    auto order = [](int count) {
        std::mt19937 random(44);
        std::vector<int> out;
        int next = 0;
        while (next < count) {
            unsigned r = random() % 10;
            if (r < 6) out.push_back(next++);
            else if (r < 7) next += 1 + (int)(random() % 3);
            else if (next) out.push_back(std::max(0, next - 1 - (int)(random() % 170)));
        }
        return out;
    };
    for (auto& prof : kProfiles) {
        LibSrtpPeer tx(kKey, kSalt, prof.tag32, true);
        ASSERT_TRUE(tx.ok);
        const int count = 600;
        std::vector<Bytes> rtp, rtcp;
        for (int i = 0; i < count; i++) {
            Bytes p = {0x80, 0x60, 0, 0, 0, 0, 0, 0, 0x11, 0x22, 0x33, 0x44};
            uint16_t seq = (uint16_t)(0xFF00 + i);
            p[2] = (unsigned char)(seq >> 8);
            p[3] = (unsigned char)seq;
            p.resize(12 + 20, (unsigned char)i);
            ASSERT_TRUE(tx.Protect(p));
            rtp.push_back(p);
            Bytes r = rtcpPacket(i);
            ASSERT_TRUE(tx.Protect(r, true));
            rtcp.push_back(r);
        }
        LibSrtpPeer theirs(kKey, kSalt, prof.tag32, false, 128);
        ASSERT_TRUE(theirs.ok);
        std::unique_ptr<ISrtpSession> rx(ISrtpSession::Create(kKey, kSalt, prof.name));
        int refused = 0;
        std::vector<bool> taken(count);
        for (bool isRtcp : {false, true}) {
            std::fill(taken.begin(), taken.end(), false);
            for (int i : order(count)) {
                Bytes a = (isRtcp ? rtcp : rtp)[(size_t)i], b = a;
                bool ourVerdict = (isRtcp ? rx->UnprotectRtcp(a.data(), (int)a.size())
                                          : rx->UnprotectRtp(a.data(), (int)a.size())) > 0;
                bool libVerdict = theirs.Unprotect(b, isRtcp);
                EXPECT_EQ(libVerdict, ourVerdict) << prof.name << (isRtcp ? " rtcp " : " rtp ") << i;
                if (taken[(size_t)i]) {
                    EXPECT_FALSE(ourVerdict) << prof.name << " replayed " << i;
                }
                taken[(size_t)i] = taken[(size_t)i] || ourVerdict;
                refused += !ourVerdict;
            }
        }
        EXPECT_GT(refused, 100) << "the order replays too little to judge";
    }
}

} // namespace
