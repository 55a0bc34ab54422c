#pragma once
// The texts of a call recording: the synthetic SIP dialogue (INVITE with an SDP offer, its
// 200 OK with the answer, ACK, BYE and its 200 OK) that makes the capture readable as a call,
// and the upload URL of the capture.
#include <cstddef>

#include "sdk/common/base/types.h"

enum class RecordingSip { Invite, InviteOk, Ack, Bye, ByeOk };

// The local side is the caller: it sends the requests and offers port 16386, the remote side
// answers and offers 16388.
const u16 kRecordingCallerSipPort = 1000;
const u16 kRecordingCalleeSipPort = 5060;
const u16 kRecordingLocalRtpPort = 16386;
const u16 kRecordingRemoteRtpPort = 16388;

struct RecordingCall {
    byte localIp[4];
    byte remoteIp[4];
    u16 coder;
    u16 mediaPt;
    u16 localDtmfPt;  // 0: none
    u16 remoteDtmfPt;
};

// True for the messages the caller sends.
bool RecordingSipFromCaller(RecordingSip message);
// The message in at most size - 1 characters and a terminator; 0 when it does not fit.
size_t FormatRecordingSip(RecordingSip message, const RecordingCall& call, char* out, size_t size);

// "<url without trailing slashes>/<guid hex>-020000000000-<seconds>[-<sip name>].pcap", the
// SIP name form-URL-encoded; false (and nothing usable in out) when the URL has no "//", ends
// in "//", or the text does not fit.
bool FormatRecordingUrl(char* out, size_t size, const char* url, const byte guid[16], u64 unixSeconds,
                        const char* sipName);
// The path of an upload URL: from the first "/" behind the "//".
const char* RecordingUrlPath(const char* url);
