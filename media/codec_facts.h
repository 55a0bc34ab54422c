#pragma once
// Every codec's facts in one row: its number, two names, default payload type, media type and RTP
// clock, its places in the coder lists (a media connection's offer, the remote-services link's
// offer and payload-type assignments), for speech the coder the audio channel runs, its rates,
// packet times and how the jitter buffer stores it, and for video the transcoding sessions' code
// and the RTP payload format. Adding a codec is a row here (and its coder and, for video, its
// packetizer, when it has its own).
#include <span>

#include "media/media_type.h"
#include "sdk/common/base/types.h"

// The coder an audio channel runs for a codec. Codecs without a coder of their own go through
// the A-law paths.
enum class SpeechCoder : u8 { ALaw, ULaw, G729, G722, Opus };

// How the jitter buffer keeps a codec's payloads.
enum class CodecStorage : u8 { None, ByteStream, G723Frames, Frames, Variable };

// The codes the transcoding sessions on the main thread know a codec by; raw I420 and codecs they
// do not code (VP9 and AV1 among them) travel as 0.
enum TranscodingCode : int { TRANSCODING_RAW = 0, TRANSCODING_VP8 = 1, TRANSCODING_H264 = 2 };

// How a video codec's frames are cut into RTP payloads and read back.
enum class VideoPayload : u8 {
    None,
    Vp8,   // the VP8 payload descriptor; VP9 frames travel in it too
    H264,  // single NAL units, STAP-A and FU-A (packetization mode 1)
    Av1,   // the AV1 aggregation header on send; read as VP8 with its own key-frame check
};

struct PacketTimeLimits {
    int minimum, maximum, step;  // ms
};

struct JitterStorage {
    CodecStorage storage;
    u32 unit;          // 8-kHz samples per slot; 0: the caller's unit
    i32 bytesPerUnit;  // 0: the caller's unit; -1: the caller's unit less one
    i32 period;        // outputs per adaptation decision
};

struct CodecFacts {
    int number;
    const char* name;   // null when the codec has only the second name
    const char* name2;  // with underscores
    int defaultPt;      // 5000 (outside RTP) for the sharing coders
    MediaType media;
    // Speech only; other rows keep the defaults an unknown codec gets.
    SpeechCoder coder;
    unsigned codecRate;  // Hz the coder works at
    unsigned tsScale;    // RTP timestamp ticks per 8-kHz sample
    PacketTimeLimits packetMs;
    JitterStorage jitter;
    unsigned rtpClock;  // Hz of its RTP timestamps
    // Video only.
    TranscodingCode transcoding = TRANSCODING_RAW;
    VideoPayload payload = VideoPayload::None;
    // Places in the coder lists (1: first); 0: not in the list.
    u8 offered = 0;       // among the coders a media connection offers for its media
    u8 linkOffered = 0;   // among the coders the link's media executor offers for its media
    u8 linkAssigned = 0;  // in the payload-type assignments every media of the link is given
};

// The coder lists of the table.
enum class CodecList : u8 { Connection, Link };

// Video's RTP clock (Hz).
constexpr unsigned kVideoRtpClock = 90000;

// Every row, in number order.
std::span<const CodecFacts> CodecTable();
// Null for numbers without a row.
const CodecFacts* CodecFactsOf(int number);
// The RTP clock of a codec's packets (Hz): video's, or 8 kHz times the speech codec's scale (a
// sharing coder's 8 kHz never reaches RTP).
unsigned RtpClockRate(const CodecFacts& facts);
// The coders offered for a media type, in their order: how many, and the number at an index (0
// outside the list).
int OfferedCoders(MediaType media, CodecList list = CodecList::Connection);
int OfferedCoder(MediaType media, int index, CodecList list = CodecList::Connection);
// The link's payload-type assignments, in their order: how many, and the codec at an index (0
// outside the list).
int LinkAssignedCoders();
int LinkAssignedCoder(int index);
// Whether a number is a video codec's.
bool IsVideoCodec(int number);
// The transcoding code of a codec number; TRANSCODING_RAW for 0 and every number without one.
TranscodingCode TranscodingCodeOf(int number);
// The RTP payload format of a video codec; None for every other number.
VideoPayload VideoPayloadOf(int number);
// The speech facts a channel runs a codec with: its row, or for numbers that are not speech
// codecs the A-law defaults at 8 kHz with no jitter storage.
const CodecFacts& SpeechFactsOf(int number);
