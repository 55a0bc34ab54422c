#include "media/srtp/srtp_session.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

Bytes hex(const std::string& s)
{
    Bytes out;
    for (size_t i = 0; i + 1 < s.size(); i += 2) out.push_back((uint8_t)std::stoi(s.substr(i, 2), nullptr, 16));
    return out;
}

const byte kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const byte kSalt[14] = {0xa0, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xab, 0xac, 0xad};

std::unique_ptr<SrtpSession> session(const char* profile)
{
    return std::unique_ptr<SrtpSession>((SrtpSession*)ISrtpSession::Create(kKey, kSalt, profile));
}

// RTP header: version 2, csrcs CSRC entries, and an extension of extWords words when extWords >= 0.
Bytes rtpHeader(uint16_t seq, int csrcs = 0, int extWords = -1)
{
    Bytes h = {(uint8_t)(0x80 | (extWords >= 0 ? 0x10 : 0) | csrcs), 96, (uint8_t)(seq >> 8), (uint8_t)seq,
               0, 0, 0x12, 0x34, 0xde, 0xad, 0xbe, 0xef};
    for (int i = 0; i < csrcs; i++) h.insert(h.end(), {0x11, 0x22, 0x33, (uint8_t)i});
    if (extWords >= 0) {
        h.insert(h.end(), {0xbe, 0xde, 0, (uint8_t)extWords});
        for (int i = 0; i < extWords; i++) h.insert(h.end(), {0x10, (uint8_t)i, 0, 0});
    }
    return h;
}

Bytes payload(size_t n)
{
    Bytes p(n);
    for (size_t i = 0; i < n; i++) p[i] = (uint8_t)(i * 7 + 1);
    return p;
}

Bytes protect(ISrtpSession* s, const Bytes& header, const Bytes& body)
{
    int len = 0;
    byte* out = s->ProtectRtp(header.data(), (int)header.size(), body.data(), (int)body.size(), &len);
    Bytes b(out, out + len);
    free(out);
    return b;
}

Bytes protectRtcp(ISrtpSession* s, const Bytes& packet)
{
    int len = 0;
    byte* out = s->ProtectRtcp(packet.data(), (int)packet.size(), &len);
    Bytes b(out, out + len);
    free(out);
    return b;
}

// AES-128 counter-mode keystream of OpenSSL for a 16-byte initial counter.
Bytes opensslKeystream(const byte key[16], const byte iv[16], size_t n)
{
    Bytes zeros(n, 0), out(n + 16);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    EXPECT_EQ(1, EVP_EncryptInit_ex(ctx, EVP_aes_128_ctr(), nullptr, key, iv));
    EXPECT_EQ(1, EVP_EncryptUpdate(ctx, out.data(), &len, zeros.data(), (int)n));
    EVP_CIPHER_CTX_free(ctx);
    out.resize((size_t)len);
    return out;
}

// 128-bit values of the IV formulas, written out big-endian.
Bytes bigEndian128(unsigned __int128 v)
{
    Bytes out(16);
    for (int i = 15; i >= 0; i--, v >>= 8) out[(size_t)i] = (uint8_t)v;
    return out;
}

unsigned __int128 salt112(const byte salt[14])
{
    unsigned __int128 v = 0;
    for (int i = 0; i < 14; i++) v = v << 8 | salt[i];
    return v;
}

TEST(SrtpVectors, KeyDerivation)
{
    // RFC 3711 appendix B.3.
    Bytes key = hex("E1F97A0D3E018BE0D64FA32C06DE4139");
    Bytes salt = hex("0EC675AD498AFEEBB6960B3AABE6");
    std::unique_ptr<SrtpSession> s((SrtpSession*)ISrtpSession::Create(key.data(), salt.data(), nullptr));
    EXPECT_EQ(hex("C61E7A93744F39EE10734AFE3FF7A087"), Bytes(s->rtp.sessionKey, s->rtp.sessionKey + 16));
    EXPECT_EQ(hex("30CBBC08863D8C85D49DB34A9AE1"), Bytes(s->rtp.sessionSalt, s->rtp.sessionSalt + 14));
    EXPECT_EQ(hex("CEBE321F6FF7716B6FD4AB49AF256A156D38BAA4"), Bytes(s->rtp.authKey, s->rtp.authKey + 20));
}

TEST(SrtpVectors, CounterModeKeystream)
{
    // RFC 3711 appendix B.2: with SSRC, rollover counter and sequence number 0 the payload of
    // zeros encrypts to the keystream.
    std::unique_ptr<SrtpSession> s = session(nullptr);
    Bytes key = hex("2B7E151628AED2A6ABF7158809CF4F3C");
    Bytes salt = hex("F0F1F2F3F4F5F6F7F8F9FAFBFCFD");
    memcpy(s->rtp.sessionKey, key.data(), 16);
    memcpy(s->rtp.sessionSalt, salt.data(), 14);
    s->rtp.cipher.Init(CHIPHER_AES, key.data(), 16, true, false);
    Bytes header = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    Bytes out = protect(s.get(), header, Bytes(48, 0));
    EXPECT_EQ(hex("E03EAD0935C95E80E166B16DD92B4EB4D23513162B02D0F72A43A2FE4A5F97AB41E95B3BB0A2E8DD477901E4FCA894C0"),
              Bytes(out.begin() + 12, out.begin() + 60));
}

TEST(SrtpVectors, RtpKeystreamWithSequenceRolloverAndSsrc)
{
    // RFC 3711 section 4.1.1: IV = (k_s * 2^16) XOR (SSRC * 2^64) XOR (i * 2^16) with the
    // packet index i = 2^16 * ROC + SEQ; a payload of zeros encrypts to the keystream.
    const uint32_t ssrc = 0xCAFEBABE, roc = 0x1A2B3C4D;
    const uint16_t seq = 0x9ABC;
    std::unique_ptr<SrtpSession> s = session(nullptr);
    s->roc = roc;
    s->lastSeq = seq - 1;
    Bytes header = {0x80, 0x60, (uint8_t)(seq >> 8), (uint8_t)seq, 0, 0, 0, 0,
                    (uint8_t)(ssrc >> 24), (uint8_t)(ssrc >> 16), (uint8_t)(ssrc >> 8), (uint8_t)ssrc};
    const size_t n = 53; // not a whole number of blocks
    Bytes out = protect(s.get(), header, Bytes(n, 0));
    ASSERT_EQ(roc, s->roc);

    unsigned __int128 index = (unsigned __int128)roc << 16 | seq;
    unsigned __int128 iv = salt112(s->rtp.sessionSalt) << 16 ^ (unsigned __int128)ssrc << 64 ^ index << 16;
    EXPECT_EQ(opensslKeystream(s->rtp.sessionKey, bigEndian128(iv).data(), n),
              Bytes(out.begin() + 12, out.begin() + 12 + (long)n));
}

TEST(SrtpVectors, RtcpKeystreamAtTheLastIndexBeforeTheWrap)
{
    // RFC 3711 section 4.1.1 for SRTCP: the index takes the place of i, 31 bits wide.
    const uint32_t ssrc = 0x0BADF00D;
    std::unique_ptr<SrtpSession> s = session(nullptr);
    s->srtcpIndex = 0x7FFFFFFF;
    Bytes rtcp = {0x80, 0xC8, 0, 6, (uint8_t)(ssrc >> 24), (uint8_t)(ssrc >> 16), (uint8_t)(ssrc >> 8), (uint8_t)ssrc};
    rtcp.resize(28, 0);
    Bytes out = protectRtcp(s.get(), rtcp);
    unsigned __int128 iv = salt112(s->rtcp.sessionSalt) << 16 ^ (unsigned __int128)ssrc << 64 ^
                           (unsigned __int128)0x7FFFFFFF << 16;
    EXPECT_EQ(opensslKeystream(s->rtcp.sessionKey, bigEndian128(iv).data(), 20), Bytes(out.begin() + 8, out.begin() + 28));
    EXPECT_EQ(Bytes({0xFF, 0xFF, 0xFF, 0xFF}), Bytes(out.begin() + 28, out.begin() + 32));
}

TEST(SrtpSession, ProfilesAndTagLengths)
{
    struct Case {
        const char* profile;
        int number;
        int rtpTag;
    } cases[] = {
        {nullptr, SRTP_PROFILE_AES128_CM_SHA1_80, 10},
        {"SRTP_AES128_CM_SHA1_80", SRTP_PROFILE_AES128_CM_SHA1_80, 10},
        {"SRTP_AES128_CM_SHA1_32", SRTP_PROFILE_AES128_CM_SHA1_32, 4},
    };
    for (auto& c : cases) {
        std::unique_ptr<SrtpSession> tx = session(c.profile), rx = session(c.profile);
        ASSERT_TRUE(tx);
        EXPECT_EQ(c.number, tx->rtp.profile.number);
        Bytes p = protect(tx.get(), rtpHeader(1), payload(100));
        EXPECT_EQ(112u + (size_t)c.rtpTag, p.size());
        EXPECT_EQ(112, rx->UnprotectRtp(p.data(), (int)p.size()));
        // SRTCP keeps the 10-byte tag with both profiles.
        Bytes rtcp = payload(28);
        Bytes q = protectRtcp(tx.get(), rtcp);
        EXPECT_EQ(28u + 4 + 10, q.size());
        EXPECT_EQ(28, rx->UnprotectRtcp(q.data(), (int)q.size()));
        EXPECT_EQ(rtcp, Bytes(q.begin(), q.begin() + 28));
    }
    EXPECT_EQ(nullptr, ISrtpSession::Create(kKey, kSalt, "SRTP_AEAD_AES_128_GCM"));
}

TEST(SrtpSession, HeadersWithCsrcsAndExtensions)
{
    struct Case {
        int csrcs, extWords;
        size_t payloadLen;
    } cases[] = {{0, -1, 160}, {2, -1, 160}, {0, 0, 160}, {0, 3, 160}, {15, 5, 1200}, {1, 1, 0}, {3, -1, 1}};
    for (auto& c : cases) {
        std::unique_ptr<SrtpSession> tx = session(nullptr), rx = session(nullptr);
        Bytes header = rtpHeader(77, c.csrcs, c.extWords), body = payload(c.payloadLen);
        Bytes p = protect(tx.get(), header, body);
        // The header travels in the clear.
        EXPECT_EQ(header, Bytes(p.begin(), p.begin() + (long)header.size()));
        int len = rx->UnprotectRtp(p.data(), (int)p.size());
        ASSERT_EQ((int)(header.size() + body.size()), len);
        EXPECT_EQ(body, Bytes(p.begin() + (long)header.size(), p.begin() + len)) << c.csrcs << " " << c.extWords;
    }
}

TEST(SrtpSession, TamperedPacketsFailAndStayUnchanged)
{
    std::unique_ptr<SrtpSession> tx = session(nullptr), rx = session(nullptr);
    Bytes good = protect(tx.get(), rtpHeader(5, 1, 1), payload(40));
    for (size_t i = 0; i < good.size(); i++) {
        Bytes m = good;
        m[i] ^= 0x04;
        Bytes before = m;
        EXPECT_EQ(0, rx->UnprotectRtp(m.data(), (int)m.size())) << i;
        EXPECT_EQ(before, m);
    }
    EXPECT_FALSE(rx->received);
    Bytes rtcp = protectRtcp(tx.get(), payload(24));
    for (size_t i = 0; i < rtcp.size(); i++) {
        Bytes m = rtcp;
        m[i] ^= 0x80;
        EXPECT_EQ(0, rx->UnprotectRtcp(m.data(), (int)m.size())) << i;
    }
}

TEST(SrtpSession, ShortOrInconsistentPacketsFail)
{
    std::unique_ptr<SrtpSession> rx = session(nullptr);
    Bytes buf(64, 0);
    buf[0] = 0x80;
    for (int len = 0; len < 12 + 10; len++) {
        // Exact-size copies, so that the sanitizer sees any read past the end.
        byte* p = (byte*)malloc(len ? (size_t)len : 1);
        memcpy(p, buf.data(), (size_t)len);
        EXPECT_EQ(0, rx->UnprotectRtp(p, len)) << len;
        EXPECT_EQ(0, rx->UnprotectRtcp(p, len)) << len;
        free(p);
    }
    // 15 CSRCs claimed in a 40-byte packet, and an extension length past the end.
    Bytes csrc = rtpHeader(1);
    csrc[0] |= 0x0F;
    csrc.resize(40);
    EXPECT_EQ(0, rx->UnprotectRtp(csrc.data(), (int)csrc.size()));
    Bytes ext = rtpHeader(1, 0, 0);
    ext[15] = 0xFF;
    ext.resize(40);
    EXPECT_EQ(0, rx->UnprotectRtp(ext.data(), (int)ext.size()));
    Bytes extHead = rtpHeader(1);
    extHead[0] |= 0x10;
    extHead.resize(12 + 10 + 2); // extension header cut short
    EXPECT_EQ(0, rx->UnprotectRtp(extHead.data(), (int)extHead.size()));
}

TEST(SrtpSession, RolloverAcrossTheSequenceWrap)
{
    std::unique_ptr<SrtpSession> tx = session(nullptr), rx = session(nullptr);
    struct Step {
        uint16_t seq;
        uint32_t roc;
    } steps[] = {{0xfffe, 0}, {0xffff, 0}, {0x0000, 1}, {0x0001, 1}};
    Bytes late;
    for (auto& st : steps) {
        Bytes p = protect(tx.get(), rtpHeader(st.seq), payload(20));
        EXPECT_EQ(st.roc, tx->roc) << st.seq;
        if (st.seq == 0xffff) {
            late = p;
            continue;
        }
        ASSERT_EQ(32, rx->UnprotectRtp(p.data(), (int)p.size())) << st.seq;
        EXPECT_EQ(st.roc, rx->roc);
        EXPECT_EQ(payload(20), Bytes(p.begin() + 12, p.begin() + 32));
    }
    // The late 0xffff is checked and decrypted with rollover counter 0, which it then keeps.
    ASSERT_EQ(32, rx->UnprotectRtp(late.data(), (int)late.size()));
    EXPECT_EQ(payload(20), Bytes(late.begin() + 12, late.begin() + 32));
    EXPECT_EQ(0u, rx->roc);
    // The next packet below 0x2000 raises it again.
    Bytes next = protect(tx.get(), rtpHeader(0x0002), payload(20));
    EXPECT_EQ(1u, tx->roc);
    ASSERT_EQ(32, rx->UnprotectRtp(next.data(), (int)next.size()));
    EXPECT_EQ(1u, rx->roc);
}

TEST(SrtpSession, RolloverEstimateAtTheEdgesOfItsWindows)
{
    // The counter moves up only for a sequence number up to 0x1fff after one above 0xdfff, and
    // down only for one from 0xe000 after one below 0x2000, never below 0.
    struct Case {
        uint32_t roc;
        uint16_t last, seq;
        uint32_t estimate;
    } cases[] = {
        {0, 0xe000, 0x1fff, 1}, {0, 0xe000, 0x2000, 0}, {0, 0xdfff, 0x1fff, 0}, {0, 0xffff, 0x0000, 1},
        {1, 0xe000, 0x1fff, 2}, {1, 0xe000, 0x2000, 1}, {1, 0xdfff, 0x0000, 1},
        {1, 0x1fff, 0xe000, 0}, {1, 0x1fff, 0xdfff, 1}, {1, 0x2000, 0xe000, 1}, {1, 0x0000, 0xffff, 0},
        {0, 0x1fff, 0xe000, 0}, {0, 0x0000, 0xffff, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "roc " << c.roc << std::hex << " last 0x" << c.last << " seq 0x" << c.seq);
        std::unique_ptr<SrtpSession> tx = session(nullptr), rx = session(nullptr);
        tx->roc = rx->roc = c.roc;
        tx->lastSeq = rx->lastSeq = c.last;
        rx->received = true;
        Bytes p = protect(tx.get(), rtpHeader(c.seq), payload(20));
        EXPECT_EQ(c.estimate, tx->roc);
        EXPECT_EQ(c.seq, tx->lastSeq);
        // The receiver reaches the same estimate, or the tag (over the counter) would not verify.
        ASSERT_EQ(32, rx->UnprotectRtp(p.data(), (int)p.size()));
        EXPECT_EQ(c.estimate, rx->roc);
        EXPECT_EQ(payload(20), Bytes(p.begin() + 12, p.begin() + 32));
    }
}

TEST(SrtpSession, FirstReceivedPacketUsesRolloverZero)
{
    std::unique_ptr<SrtpSession> tx = session(nullptr), rx = session(nullptr);
    Bytes p = protect(tx.get(), rtpHeader(0xfff0), payload(10));
    EXPECT_EQ(0u, tx->roc);
    ASSERT_EQ(22, rx->UnprotectRtp(p.data(), (int)p.size()));
    EXPECT_EQ(0u, rx->roc);
    EXPECT_EQ(0xfff0, rx->lastSeq);
    EXPECT_TRUE(rx->received);
}

TEST(SrtpSession, RtcpIndexAndEncryptFlag)
{
    std::unique_ptr<SrtpSession> tx = session(nullptr), rx = session(nullptr);
    Bytes rtcp = payload(32);
    for (uint32_t i = 0; i < 3; i++) {
        Bytes q = protectRtcp(tx.get(), rtcp);
        EXPECT_EQ(Bytes(rtcp.begin(), rtcp.begin() + 8), Bytes(q.begin(), q.begin() + 8));
        EXPECT_NE(Bytes(rtcp.begin() + 8, rtcp.end()), Bytes(q.begin() + 8, q.begin() + 32));
        EXPECT_EQ(Bytes({0x80, 0, 0, (uint8_t)i}), Bytes(q.begin() + 32, q.begin() + 36));
        EXPECT_EQ(32, rx->UnprotectRtcp(q.data(), (int)q.size()));
        EXPECT_EQ(rtcp, Bytes(q.begin(), q.begin() + 32));
    }
    EXPECT_EQ(3u, tx->srtcpIndex);

    // The index wraps from 0x7FFFFFFF to 0, and the packet after the wrap is the one a fresh
    // session sends first.
    tx->srtcpIndex = 0x7FFFFFFF;
    Bytes last = protectRtcp(tx.get(), rtcp);
    EXPECT_EQ(Bytes({0xFF, 0xFF, 0xFF, 0xFF}), Bytes(last.begin() + 32, last.begin() + 36));
    EXPECT_EQ(0u, tx->srtcpIndex);
    EXPECT_EQ(32, rx->UnprotectRtcp(last.data(), (int)last.size()));
    EXPECT_EQ(rtcp, Bytes(last.begin(), last.begin() + 32));
    Bytes wrapped = protectRtcp(tx.get(), rtcp);
    EXPECT_EQ(1u, tx->srtcpIndex);
    EXPECT_EQ(protectRtcp(session(nullptr).get(), rtcp), wrapped);

    // Without the E flag the packet authenticates and comes back as it was (a fresh receiver:
    // index 9 lies far below the last one this one took).
    rx = session(nullptr);
    Bytes plain = rtcp;
    plain.insert(plain.end(), {0, 0, 0, 9});
    byte tag[20];
    rx->rtcp.Tag(plain.data(), (int)plain.size(), nullptr, tag);
    plain.insert(plain.end(), tag, tag + 10);
    EXPECT_EQ(32, rx->UnprotectRtcp(plain.data(), (int)plain.size()));
    EXPECT_EQ(rtcp, Bytes(plain.begin(), plain.begin() + 32));
}

} // namespace

// Each packet's index once, reordered within the 128 below the highest; again, or older: refused.
TEST(SrtpSession, ReplayedAndTooOldPacketsAreRefused)
{
    std::unique_ptr<SrtpSession> tx = session(nullptr), rx = session(nullptr);
    std::map<uint16_t, Bytes> sent;
    for (uint16_t seq : {10, 11, 12, 13, 140}) sent[seq] = protect(tx.get(), rtpHeader(seq), payload(20));
    struct Step {
        uint16_t seq;
        bool accepted;
    } steps[] = {{10, true}, {12, true}, {12, false}, {11, true}, {10, false}, {140, true},
                 {13, true},  {13, false}, {11, false}, {140, false}};
    for (const Step& st : steps) {
        Bytes p = sent[st.seq], before = p;
        int len = rx->UnprotectRtp(p.data(), (int)p.size());
        EXPECT_EQ(st.accepted ? 32 : 0, len) << st.seq;
        if (!st.accepted) {
            EXPECT_EQ(before, p) << st.seq;
        }
    }

    std::vector<Bytes> rtcp;
    for (int i = 0; i < 3; i++) rtcp.push_back(protectRtcp(tx.get(), payload(24)));
    // A forged packet with the next index does not take the index from the real one.
    Bytes forged = rtcp[2];
    forged[10] ^= 1;
    EXPECT_EQ(0, rx->UnprotectRtcp(forged.data(), (int)forged.size()));
    struct RtcpStep {
        size_t index;
        bool accepted;
    } rtcpSteps[] = {{0, true}, {2, true}, {0, false}, {1, true}, {2, false}};
    for (const RtcpStep& st : rtcpSteps) {
        Bytes q = rtcp[st.index];
        EXPECT_EQ(st.accepted ? 24 : 0, rx->UnprotectRtcp(q.data(), (int)q.size())) << "rtcp " << st.index;
    }
}

// The window's edges: shifts by less than, exactly and more than a word, and past the window.
TEST(SrtpReplay, WindowEdges)
{
    struct Step {
        u64 index;
        bool fresh;
    } steps[] = {{1000, true}, {1000, false}, {873, true},  {872, false}, {1064, true}, {1000, false},
                 {937, true},  {937, false},  {936, false}, {1065, true}, {938, true},  {1192, true},
                 {1065, false}, {1066, true}, {1064, false}, {1400, true}, {1273, true}, {1272, false}};
    SrtpReplayWindow w;
    for (const Step& st : steps) {
        EXPECT_EQ(st.fresh, w.Fresh(st.index)) << st.index;
        if (w.Fresh(st.index)) w.Accept(st.index);
    }
}
