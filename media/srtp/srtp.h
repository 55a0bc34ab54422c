#pragma once
// SRTP and SRTCP protection of one direction of a media channel: AES-128 counter mode with
// HMAC-SHA1, profiles "SRTP_AES128_CM_SHA1_80" and "SRTP_AES128_CM_SHA1_32".
#include "sdk/common/base/types.h"

class ISrtpSession {
public:
    // masterKey 16 bytes, masterSalt 14 bytes; null profileName means the 80-bit profile.
    // Null for an unknown profile.
    static ISrtpSession* Create(const byte* masterKey, const byte* masterSalt, const char* profileName);
    virtual ~ISrtpSession() {}

    // New malloc'd buffer: header, encrypted payload, tag; *outLen = headerLen + payloadLen + tag.
    virtual byte* ProtectRtp(const byte* header, int headerLen, const byte* payload, int payloadLen, int* outLen) = 0;
    // Length without the tag, payload decrypted in place; 0 when the packet does not verify
    // (left unchanged) or is too short for its header and tag.
    virtual int UnprotectRtp(byte* packet, int len) = 0;
    // New malloc'd buffer: packet (encrypted after 8 bytes), E flag and index, tag.
    virtual byte* ProtectRtcp(const byte* packet, int len, int* outLen) = 0;
    // Length without index word and tag; 0 when the packet does not verify or is too short.
    virtual int UnprotectRtcp(byte* packet, int len) = 0;
};
