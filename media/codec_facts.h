#pragma once
// Every codec's facts in one row: its number, two names, default payload type and media type,
// its place among the coders offered for its media, and for speech the coder the audio channel runs, its rates, packet times and how the jitter
// buffer stores it. Adding a speech codec is a row here (and its coder, when it has its own).
#include <span>

#include "media/media_type.h"
#include "sdk/common/base/types.h"

// The coder an audio channel runs for a codec. Codecs without a coder of their own go through
// the A-law paths.
enum class SpeechCoder : u8 { ALaw, ULaw, G729, G722, Opus };

// How the jitter buffer keeps a codec's payloads.
enum class CodecStorage : u8 { None, ByteStream, G723Frames, Frames, Variable };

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
    u8 offered = 0;  // its place among the coders a media connection offers (1: first); 0: not offered
};

// Video's RTP clock (Hz).
constexpr unsigned kVideoRtpClock = 90000;

// Every row, in number order.
std::span<const CodecFacts> CodecTable();
// Null for numbers without a row.
const CodecFacts* CodecFactsOf(int number);
// The RTP clock of a codec's packets (Hz): video's, or 8 kHz times the speech codec's scale.
unsigned RtpClockRate(const CodecFacts& facts);
// The coders offered for a media type, in their order: how many, and the number at an index (0
// outside the list).
int OfferedCoders(MediaType media);
int OfferedCoder(MediaType media, int index);
// The speech facts a channel runs a codec with: its row, or for numbers that are not speech
// codecs the A-law defaults at 8 kHz with no jitter storage.
const CodecFacts& SpeechFactsOf(int number);
