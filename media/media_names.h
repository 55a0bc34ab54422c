#pragma once
// Program-wide numbers of the media transport and their texts: media types, codecs with their
// two names and default payload types, ICE candidate types, DTLS roles and connect results.
#include "media/media_type.h"
#include "sdk/common/base/types.h"

class Codec;

// Codec numbers; 0 stands for raw I420 where a transcoder's direction names a codec.
#define CODEC_RAW 0
#define CODEC_G711A 1
#define CODEC_G711U 2
#define CODEC_G729 5
#define CODEC_G729A 6
#define CODEC_G729B 7
#define CODEC_G729AB 8
#define CODEC_DTMF 19
#define CODEC_G722 22
#define CODEC_OPUS_NB 25
#define CODEC_OPUS_WB 26
#define CODEC_H264 128
#define CODEC_VP8 129
#define CODEC_VP9 130
#define CODEC_AV1 131
#define CODEC_JRFB 192
#define CODEC_JRFB2 193
#define CODEC_VIDEO_CODER 194

// Connect results (MediaConnectResultText gives their texts).
#define MEDIA_CONNECT_OK 0
#define MEDIA_CONNECT_ICE_FAILED 1
#define MEDIA_CONNECT_DTLS_FAILED 2
#define MEDIA_CONNECT_SCTP_FAILED 3
#define MEDIA_CONNECT_NO_CODER 4
#define MEDIA_CONNECT_UNKNOWN_CODER 5
#define MEDIA_CONNECT_NO_REMOTE_CONFIG 6
#define MEDIA_CONNECT_MESSAGE_ERROR 7
#define MEDIA_CONNECT_NOT_REACHABLE 8

// "AUDIO", "VIDEO", "APPSHARING"; "" for the second video kind and every other value.
const char* MediaTypeName(MediaType type);

// The first name ("G711A", "OPUS-NB"); null for numbers without one.
const char* CodecName(int coder);
// The second name ("G711_A", "OPUS_NB", "VIDEO_CODER"); null for unknown numbers.
const char* CodecName2(int coder);
// Lookups by name; 0 when no entry has that name.
int CodecByName(const char* name);
int CodecByName2(const char* name);
// The default RTP payload type of a codec number (0 for unknown numbers).
int CodecDefaultPt(int coder);
// The payload type a codec line goes out with: its pt, or the default when pt is 0.
int CodecPayloadType(const Codec* codec);
// Which media type a codec number belongs to; -1 for unknown numbers.
int CodecMediaType(int coder);

// "HOST", "SRFLX", ...; null for 2, unknown values and the end marker -1.
const char* IceCandidateTypeName(int type);
// -1 when no type has that text.
int IceCandidateTypeByName(const char* name);

// "none", "active", "passive", "actpass", "holdconn"; null otherwise.
const char* DtlsRoleName(int role);

// Null for success (0) and for unknown numbers, else "IceFailed" ... "NotReachable".
const char* MediaConnectResultText(int result);
