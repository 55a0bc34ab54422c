#pragma once
// The candidate records the agent and its owner exchange. Plain records, copied by value.
#include "sdk/common/base/types.h"

#define ICE_MAX_CANDIDATES 10
#define ICE_MAX_TEXT 256
#define ICE_MAX_FOUNDATION 37
#define ICE_MAX_FINGERPRINT 64

struct IceCandidateEntry {
    byte addr[16];
    // The base of a local server-reflexive or relayed candidate; as signalled for remote ones.
    byte relatedAddr[16];
    u16 rtpPort;
    u16 rtcpPort;  // 0 without an RTCP component
    u16 relatedRtpPort;
    u16 relatedRtcpPort;
    u32 rtpPriority;
    u32 rtcpPriority;
    byte type;      // ICE_CANDIDATE_...
    byte mdns;      // remote host candidate named by a ".local" name
    char foundation[ICE_MAX_FOUNDATION + 1];
};

struct IceCandidateRecord {
    byte count;  // at most ICE_MAX_CANDIDATES
    byte lite;
    byte rtcpMux;
    byte fingerprintLen;
    byte fingerprint[ICE_MAX_FINGERPRINT];
    char usr[ICE_MAX_TEXT + 1];
    char pwd[ICE_MAX_TEXT + 1];  // never logged
    IceCandidateEntry candidates[ICE_MAX_CANDIDATES];
};

// The peer's record as the agent may use it: the count and the fingerprint length within their
// arrays, every text terminated inside its field. False when anything had to be cut.
bool IceCandidateRecordBound(const IceCandidateRecord* from, IceCandidateRecord* to);
// Copies a text, cut to ICE_MAX_TEXT characters; false when it was longer.
bool IceCopyText(char out[ICE_MAX_TEXT + 1], const char* text);
