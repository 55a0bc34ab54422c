#pragma once
// The records that pass between a media session and its user. Texts are malloc'd C strings
// owned by the record that holds them (freed with free).
#include "media/media_type.h"
#include "sdk/common/base/types.h"
#include "sdk/common/loop/vstd_list.h"

// ICE candidate types.
#define ICE_CANDIDATE_HOST 0
#define ICE_CANDIDATE_SRFLX 1
#define ICE_CANDIDATE_RELAY 3
#define ICE_CANDIDATE_HOST_TCP_PASSIVE 4
#define ICE_CANDIDATE_HOST_TCP_ACTIVE 5
#define ICE_CANDIDATE_HOST_TCP_SO 6
#define ICE_CANDIDATE_SRFLX_TCP_PASSIVE 7
#define ICE_CANDIDATE_SRFLX_TCP_ACTIVE 8
#define ICE_CANDIDATE_SRFLX_TCP_SO 9
#define ICE_CANDIDATE_RELAY_TCP_PASSIVE 10
#define ICE_CANDIDATE_RELAY_TCP_ACTIVE 11
#define ICE_CANDIDATE_RELAY_TCP_SO 12

// Media events of UMedia::MediaEventReceived.
#define MEDIA_EVENT_FIR 0
#define MEDIA_EVENT_PLI 1
// A sent key frame's RTP sequence numbers, for the video encoder (never the client's).
#define MEDIA_EVENT_KEY_FRAME_SEQUENCES 2
#define MEDIA_EVENT_NACK 3
#define CHANNEL_MEDIA_STATISTICS 4
#define CHANNEL_MEDIA_ERROR 5
#define CHANNEL_MEDIA_NO_ENCRYPTION 6

// Error codes of MediaChannelError.
#define MEDIA_ERROR_NO_DATA 0x50001
#define MEDIA_ERROR_LOSS 0x50002
#define MEDIA_ERROR_SRTP 0x50005
#define MEDIA_ERROR_DNS 0x50007
#define MEDIA_ERROR_ICE 0x50008
#define MEDIA_ERROR_DTLS 0x50009
#define MEDIA_ERROR_RECORDING 0x5000a
#define MEDIA_ERROR_NO_CODEC 0x5000b
#define MEDIA_ERROR_NO_SUITABLE_CODEC 0x5000c
// A video channel's coder found every transcoding slot taken (it starts once one is freed).
#define MEDIA_ERROR_NO_VIDEO_CODER 0x5000d
#define MEDIA_ERROR_TURN 0x51000

class IceCandidate : public vstd::listElement<IceCandidate> {
public:
    IceCandidate();
    // Frees the three texts; leaves its list.
    ~IceCandidate() override;

    char* addr;
    char* r_addr;
    u16 rtp;
    u16 rtcp;
    u16 r_rtp;
    u16 r_rtcp;
    u32 rtp_prio;
    u32 rtcp_prio;
    i32 type;
    char* foundation;
};

class Codec : public vstd::listElement<Codec> {
public:
    Codec();
    // Frees addr and mcAddr; leaves its list.
    ~Codec() override;

    i32 coder;
    i32 number;
    i32 xmit;
    i32 recv;
    i32 rate;
    char* addr;
    i32 port;
    char* mcAddr;
    i32 mcPort;
    i32 flags;
    i32 pt; // 0: the coder's default payload type
};

class CodecAssignments : public vstd::listElement<CodecAssignments> {
public:
    CodecAssignments(i32 coder, i32 pt) : coder(coder), pt(pt) {}

    i32 coder;
    i32 pt;
};

class MediaIceConfig {
public:
    MediaIceConfig();
    // Frees the five texts and deletes every candidate; not the record itself.
    void Destroy();

    char* fingerprint;
    char* usr;
    char* pwd;
    // Set by no writer of this system; freed when set.
    char* reserved1;
    char* reserved2;
    u8 rtcpMux;
    i32 count;
    vstd::list<IceCandidate> candidates;
};

class MediaConfig {
public:
    MediaConfig();
    // Frees what the record owns (ice through MediaIceConfig::Destroy and delete, every codec,
    // addr, mcAddr) and leaves the codec list empty; not the record itself. Null pointers are
    // fine.
    void Destroy();

    i32 type;  // a MediaType
    char* addr;
    u16 port;
    MediaIceConfig* ice;
    vstd::list<Codec> codecs;
    char* mcAddr;
    u16 mcPort;
    u8 dtmfPt;
    u8 remoteDtmfPt;
};

// Allocated by the transport per statistics event; the receiver deletes it.
class MediaStatistics {
public:
    u8 xmit = 0;
    u32 loss = 0;
    u32 jitter = 0;
    u32 roundTrip = 0;
};

// Allocated by the transport per error event; the receiver frees both texts and deletes it.
class MediaChannelError {
public:
    // Copies both texts; a null text stays null.
    MediaChannelError(int code, const char* errorText, const char* src);

    i32 code;
    char* errorText;
    char* src;
};

// The TURN outcome of a channel: its first failure, or code 0 after a successful allocation.
class MediaTurnError {
public:
    MediaTurnError();

    // Fills all six fields, copying the texts (the old ones are not freed: Clear first).
    void Set(int code, const char* errorText, const char* src, const char* server, const char* address, int port);
    // Frees the four texts.
    void Clear();

    i32 code;
    char* errorText;
    char* src;
    char* server;
    char* address;
    i32 port;
};
