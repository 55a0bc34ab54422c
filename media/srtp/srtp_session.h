#pragma once
// The SRTP session of ISrtpSession: RFC 3711 with key derivation rate 0 and a replay list of
// 128 packets for SRTP and for SRTCP.
#include "media/srtp/srtp.h"
#include "media/srtp/srtp_replay.h"
#include "sdk/common/crypto/cipher.h"
#include "sdk/common/crypto/hash.h"

#define SRTP_PROFILE_AES128_CM_SHA1_32 33
#define SRTP_PROFILE_AES128_CM_SHA1_80 34

struct SrtpProfile {
    i32 number;
    u8 masterKeyLen;
    u8 masterSaltLen;
    u8 blockLen;
    u8 sessionKeyLen;
    u8 sessionSaltLen;
    u8 authKeyLen;
    u8 tagLen;
    u8 reserved;
};

class SrtpSession : public ISrtpSession {
public:
    SrtpSession(const SrtpProfile& profile, const byte* masterKey, const byte* masterSalt);
    ~SrtpSession() override;

    byte* ProtectRtp(const byte* header, int headerLen, const byte* payload, int payloadLen, int* outLen) override;
    int UnprotectRtp(byte* packet, int len) override;
    byte* ProtectRtcp(const byte* packet, int len, int* outLen) override;
    int UnprotectRtcp(byte* packet, int len) override;

    // Keys and salt of one part (RTP or RTCP), after derivation.
    struct KeySet {
        // SHA-1 states with the inner and outer HMAC pads already absorbed.
        hash inner;
        hash outer;
        Cipher cipher;
        SrtpProfile profile;
        byte sessionKey[32];
        byte sessionSalt[14];
        byte authKey[20];
        byte iv[16];

        void Derive(const byte* masterKey, const byte* masterSalt, int labelBase);
        // Tag of the first len bytes followed by extra (4 bytes or none).
        void Tag(const byte* data, int len, const byte* extra, byte out[20]);
        void Crypt(byte* data, int len);
    };

    KeySet rtp;
    KeySet rtcp;
    u32 roc;
    u16 lastSeq;
    bool received;
    bool encryptRtcp;
    u32 srtcpIndex;
    SrtpReplayWindow rtpReplay;
    SrtpReplayWindow rtcpReplay;

private:
    u32 EstimateRoc(u16 seq) const;
    void RtpIv(const byte* header, u32 packetRoc);
    void RtcpIv(const byte* packet, u32 index);
};
