#pragma once
// Test signalling between our media records and SDP peers (aiortc): one media section per
// description, as a session carries one media type. What SDP says beyond a MediaConfig, the DTLS
// setup role, travels beside it in the numbers of IMedia::Connect (0 none, 1 active, 2 passive,
// 3 actpass, 4 holdconn).
//
// Mapping:
//   a=ice-ufrag / a=ice-pwd        MediaIceConfig usr / pwd
//   a=fingerprint:sha-256 AB:CD..  MediaIceConfig fingerprint as plain hex ("abcd..")
//   a=rtcp-mux                     MediaIceConfig rtcpMux
//   a=candidate (UDP, components 1 and 2 of one foundation and address)  one IceCandidate
//   m=audio: rtpmap PCMU, PCMA, G722  Codec lines (coder, number in order, pt);
//            telephone-event        remoteDtmfPt (101 when absent)
//   m=video: rtpmap VP8, H264 (the first with packetization-mode=1)  Codec lines; ours offer
//            NACK, PLI and FIR feedback
//   m=application ... webrtc-datachannel, a=sctp-port  one Codec of the sharing coder whose pt is
//                                  the SCTP port (the channel's remote SCTP port)
#include <string>

#include "media/media_config.h"

enum SdpSetup { SDP_SETUP_NONE = 0, SDP_SETUP_ACTIVE = 1, SDP_SETUP_PASSIVE = 2, SDP_SETUP_ACTPASS = 3 };

// The first audio, video or application section of a peer's description as a remote record (new,
// owned by the caller: Destroy and delete, or hand it to IMedia::Connect); null without one.
// setup receives the section's setup role.
MediaConfig* SdpToMediaConfig(const std::string& sdp, int* setup);

// Our local record as a description with one section and the given setup role; without a
// fingerprint the description has none.
std::string MediaConfigToSdp(const MediaConfig& local, int setup);

// The role the other side has after this side's answer: active for passive and back.
int SdpOtherSetup(int setup);
