#include "media/srtp/srtp_session.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <cstring>

#include "sdk/common/log/debug.h"
#include "sdk/common/log/debug_assert.h"
#include "sdk/common/wire/byte_reader.h"
#include "sdk/common/wire/byte_writer.h"

namespace {

const SrtpProfile kProfile80 = {SRTP_PROFILE_AES128_CM_SHA1_80, 16, 14, 16, 16, 14, 20, 10, 0};
const SrtpProfile kProfile32 = {SRTP_PROFILE_AES128_CM_SHA1_32, 16, 14, 16, 16, 14, 20, 4, 0};
// SRTCP keeps the 80-bit tag with both profiles (RFC 5764, as other implementations do).
const u8 kRtcpTagLen = 10;
const int kRtpHeaderLen = 12;
// Room after the packet for the rollover counter or index word and the longest tag.
const size_t kTrailerRoom = 24;

// RTP header length from the packet: fixed part, CSRCs and the extension when X is set;
// 0 when it does not fit in len.
int rtpHeaderLength(const byte* packet, int len)
{
    ByteReader r(packet, (size_t)len);
    u8 first;
    u16 extensionWords;
    if (!r.Read8(&first) || !r.Skip(kRtpHeaderLen - 1 + 4 * (size_t)(first & 0x0F))) return 0;
    if ((first & 0x10) && (!r.Skip(2) || !r.Read16(&extensionWords) || !r.Skip(4 * (size_t)extensionWords))) return 0;
    return (int)r.Offset();
}

} // namespace

ISrtpSession* ISrtpSession::Create(const byte* masterKey, const byte* masterSalt, const char* profileName)
{
    const SrtpProfile* profile = nullptr;
    if (!profileName || !strcmp(profileName, "SRTP_AES128_CM_SHA1_80")) profile = &kProfile80;
    else if (!strcmp(profileName, "SRTP_AES128_CM_SHA1_32")) profile = &kProfile32;
    if (!profile) {
        Debug::Instance()->Printf("ISrtpSession::Create Unknown Profile! %s", profileName);
        return nullptr;
    }
    return new SrtpSession(*profile, masterKey, masterSalt);
}

SrtpSession::SrtpSession(const SrtpProfile& profile, const byte* masterKey, const byte* masterSalt)
    : roc(0), lastSeq(0), received(false), encryptRtcp(true), srtcpIndex(0)
{
    rtp.profile = profile;
    rtcp.profile = profile;
    rtcp.profile.tagLen = kRtcpTagLen;
    rtp.Derive(masterKey, masterSalt, 0);
    rtcp.Derive(masterKey, masterSalt, 3);
}

SrtpSession::~SrtpSession()
{
}

void SrtpSession::KeySet::Derive(const byte* masterKey, const byte* masterSalt, int labelBase)
{
    static const byte zeros[32] = {};
    Cipher master;
    master.Init(CHIPHER_AES, masterKey, profile.masterKeyLen, true, false);
    struct {
        byte* key;
        int len;
        int label;
    } keys[] = {
        {sessionKey, profile.sessionKeyLen, labelBase},
        {sessionSalt, profile.sessionSaltLen, labelBase + 2},
        {authKey, profile.authKeyLen, labelBase + 1},
    };
    for (auto& k : keys) {
        byte x[16] = {};
        memcpy(x, masterSalt, profile.masterSaltLen);
        x[7] ^= (byte)k.label;
        master.Reset();
        master.CtrCrypt(zeros, k.key, k.len, x);
    }
    OPENSSL_cleanse(&master, sizeof(master));

    cipher.Init(CHIPHER_AES, sessionKey, profile.sessionKeyLen, true, false);
    byte ipad[64], opad[64];
    memset(ipad, 0x36, sizeof(ipad));
    memset(opad, 0x5C, sizeof(opad));
    for (int i = 0; i < profile.authKeyLen; i++) {
        ipad[i] ^= authKey[i];
        opad[i] ^= authKey[i];
    }
    inner.init(HASH_SHA1);
    inner.update(ipad, sizeof(ipad));
    outer.init(HASH_SHA1);
    outer.update(opad, sizeof(opad));
}

void SrtpSession::KeySet::Tag(const byte* data, int len, const byte* extra, byte out[20])
{
    byte digest[20];
    hash h = inner;
    h.update(data, (size_t)len);
    if (extra) h.update(extra, 4);
    h.final(digest);
    hash o = outer;
    o.update(digest, sizeof(digest));
    o.final(out);
}

void SrtpSession::KeySet::Crypt(byte* data, int len)
{
    byte counter[16];
    memcpy(counter, iv, sizeof(counter));
    cipher.Reset();
    cipher.CtrCrypt(data, data, len, counter);
}

u32 SrtpSession::EstimateRoc(u16 seq) const
{
    if (seq <= 0x1fff && lastSeq > 0xdfff) return roc + 1;
    if (seq >= 0xe000 && lastSeq < 0x2000 && roc != 0) return roc - 1;
    return roc;
}

void SrtpSession::RtpIv(const byte* header, u32 packetRoc)
{
    byte* iv = rtp.iv;
    memcpy(iv, rtp.sessionSalt, 14);
    iv[14] = iv[15] = 0;
    for (int i = 0; i < 4; i++) iv[4 + i] ^= header[8 + i];
    iv[8] ^= (byte)(packetRoc >> 24);
    iv[9] ^= (byte)(packetRoc >> 16);
    iv[10] ^= (byte)(packetRoc >> 8);
    iv[11] ^= (byte)packetRoc;
    iv[12] ^= header[2];
    iv[13] ^= header[3];
}

byte* SrtpSession::ProtectRtp(const byte* header, int headerLen, const byte* payload, int payloadLen, int* outLen)
{
    if (headerLen < kRtpHeaderLen || payloadLen < 0) ASSERT("SrtpSession::ProtectRtp: invalid lengths");
    u16 seq = GetBe16(header + 2);
    u32 est = EstimateRoc(seq);
    roc = est;
    lastSeq = seq;

    size_t room = (size_t)headerLen + (size_t)payloadLen + kTrailerRoom;
    byte* out = (byte*)malloc(room);
    if (!out) {
        *outLen = 0;
        return nullptr;
    }
    ByteWriter w(out, room);
    w.WriteBytes(header, (size_t)headerLen);
    w.WriteBytes(payload, (size_t)payloadLen);
    RtpIv(w.Data(), est);
    rtp.Crypt(w.Data() + headerLen, payloadLen);

    byte rocBytes[4], tag[20];
    PutBe32(rocBytes, est);
    rtp.Tag(w.Data(), (int)w.Offset(), rocBytes, tag);
    w.WriteBytes(tag, rtp.profile.tagLen);
    *outLen = (int)w.Offset();
    return w.Data();
}

int SrtpSession::UnprotectRtp(byte* packet, int len)
{
    int tagLen = rtp.profile.tagLen;
    if (!packet || len < kRtpHeaderLen + tagLen) return 0;
    int body = len - tagLen;
    int hl = rtpHeaderLength(packet, body);
    if (!hl) return 0;

    u16 seq = GetBe16(packet + 2);
    u32 est = received ? EstimateRoc(seq) : 0;
    u64 index = (u64)est << 16 | seq;
    if (!rtpReplay.Fresh(index)) return 0;
    byte rocBytes[4], tag[20];
    PutBe32(rocBytes, est);
    rtp.Tag(packet, body, rocBytes, tag);
    if (CRYPTO_memcmp(tag, packet + body, (size_t)tagLen) != 0) return 0;

    rtpReplay.Accept(index);
    received = true;
    lastSeq = seq;
    roc = est;
    RtpIv(packet, est);
    rtp.Crypt(packet + hl, body - hl);
    return body;
}

byte* SrtpSession::ProtectRtcp(const byte* packet, int len, int* outLen)
{
    if (len < 8) ASSERT("SrtpSession::ProtectRtcp: packet too short");
    size_t room = (size_t)len + kTrailerRoom;
    byte* out = (byte*)malloc(room);
    if (!out) {
        *outLen = 0;
        return nullptr;
    }
    ByteWriter w(out, room);
    w.WriteBytes(packet, (size_t)len);
    u32 index = srtcpIndex & 0x7FFFFFFF;
    if (encryptRtcp) {
        RtcpIv(w.Data(), index);
        rtcp.Crypt(w.Data() + 8, len - 8);
    }
    // The E flag tops the index word.
    w.Write32(encryptRtcp ? index | 0x80000000u : index);
    srtcpIndex = (index + 1) & 0x7FFFFFFF;

    byte tag[20];
    rtcp.Tag(w.Data(), (int)w.Offset(), nullptr, tag);
    w.WriteBytes(tag, rtcp.profile.tagLen);
    *outLen = (int)w.Offset();
    return w.Data();
}

int SrtpSession::UnprotectRtcp(byte* packet, int len)
{
    int tagLen = rtcp.profile.tagLen;
    if (!packet || len < 8 + 4 + tagLen) return 0;
    int body = len - tagLen;
    int plain = body - 4;
    u32 word = GetBe32(packet + plain);
    if (!rtcpReplay.Fresh(word & 0x7FFFFFFF)) return 0;
    byte tag[20];
    rtcp.Tag(packet, body, nullptr, tag);
    if (CRYPTO_memcmp(tag, packet + body, (size_t)tagLen) != 0) return 0;

    rtcpReplay.Accept(word & 0x7FFFFFFF);
    if (word & 0x80000000u) {
        RtcpIv(packet, word & 0x7FFFFFFF);
        rtcp.Crypt(packet + 8, plain - 8);
    }
    return plain;
}

void SrtpSession::RtcpIv(const byte* packet, u32 index)
{
    byte* iv = rtcp.iv;
    memcpy(iv, rtcp.sessionSalt, 14);
    iv[14] = iv[15] = 0;
    for (int i = 0; i < 4; i++) iv[4 + i] ^= packet[4 + i];
    iv[10] ^= (byte)(index >> 24);
    iv[11] ^= (byte)(index >> 16);
    iv[12] ^= (byte)(index >> 8);
    iv[13] ^= (byte)index;
}
