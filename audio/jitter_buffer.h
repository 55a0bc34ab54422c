#pragma once
// Jitter buffer of an audio channel: RTP payloads come in in network order with their
// timestamps (PacketIn) and go out in playout order, one fixed unit of audio per PacketOut, to
// the user (UJitterBuffer::JitterBufferOutput); a unit nobody sent, or that came too late, goes
// out as a gap for the decoder to conceal.
//
// A unit is 20 ms for G.711 and G.722 (one byte per 8 kHz sample), 10 ms for G.729 and 2.5 ms
// for Opus (48 payload bytes a slot, a payload spread over as many slots as it needs). Playout
// starts 120 ms behind the first packet; every adaptation period (4 s; 2 s for G.729) the
// lowest and highest fill levels decide whether one unit (20 ms for Opus) is dropped or
// inserted, and a buffer that ran dry or a stream that jumped beyond the 400 ms window
// synchronises anew. Core thread only; nothing is allocated after construction.
#include <cstddef>

#include "media/codec_facts.h"
#include "sdk/common/base/types.h"

class IJitterBuffer;

class UJitterBuffer {
public:
    // One unit; data null and len 0 for a missing one. A later unit of a payload spread over
    // several slots comes with data and len 0. data is valid during the call only.
    virtual void JitterBufferOutput(IJitterBuffer* source, const u8* data, int len) = 0;

protected:
    ~UJitterBuffer() = default;
};

class IJitterBuffer {
public:
    virtual ~IJitterBuffer() {}
    // Resets and configures for coder; returns the unit in 8 kHz samples, 0 for a codec number
    // the buffer has no unit for (it then drops every payload and puts out gaps).
    virtual unsigned Configure(int coder, int packetMs, unsigned unit, unsigned minDelayMs, unsigned targetDelayMs,
                               unsigned maxDelayMs) = 0;
    // Sets a new target delay; the delay in units as it was.
    virtual unsigned Update(unsigned delayMs) = 0;
    // 8 kHz samples buffered, counting the pending adjustment.
    virtual unsigned GetFillLevel() = 0;
    virtual void PacketIn(const void* data, size_t len, u32 timestamp) = 0;
    // Delivers the next unit; with skip it is consumed without calling the user. True when the
    // unit came from a received payload.
    virtual bool PacketOut(bool skip) = 0;
};

constexpr unsigned kJitterSlots = 512;
constexpr unsigned kJitterDataBytes = 9600;
constexpr unsigned kJitterGatherBytes = 2048;
constexpr unsigned kJitterWindow = 3200;  // 8 kHz samples ahead of playout: 400 ms

class jitter_buffer : public IJitterBuffer {
public:
    explicit jitter_buffer(UJitterBuffer* user);

    unsigned Configure(int coder, int packetMs, unsigned unit, unsigned minDelayMs, unsigned targetDelayMs,
                       unsigned maxDelayMs) override;
    unsigned Update(unsigned delayMs) override;
    unsigned GetFillLevel() override;
    void PacketIn(const void* data, size_t len, u32 timestamp) override;
    bool PacketOut(bool skip) override;

private:
    enum SlotState : u8 { EMPTY = 0, FULL = 1, MISSING = 2, PARTIAL = 3 };

    struct Slot {
        u8 flag;
        u8 state;
        u16 samples;  // what the slot adds to `buffered`
        u16 bytes;    // payload bytes present; a spread payload's whole length in its first slot
        u16 offset;   // into the data area
        u16 first;    // byte streams: where the contiguous run of `bytes` bytes starts
    };

    Slot& SlotAt(u32 counter) { return slots[counter % kJitterSlots]; }
    void AssignOffsets(u32 from, u32 count, u32 offset);
    void Occupy(Slot& s);
    void ClearPlayed();
    void StoreByteStream(const u8* p, size_t len, u32 pos);
    void StoreFrames(const u8* p, size_t len, u32 pos);
    void StoreVariable(const u8* p, size_t len, u32 pos);
    void Deliver(bool skip);
    void Adapt();

    UJitterBuffer* user;
    u8 data[kJitterDataBytes + kJitterGatherBytes];
    Slot slots[kJitterSlots];
    int coder;
    u8 paused;
    CodecStorage storage;
    u32 minDelay;
    u32 targetUnits;
    u32 maxDelay;
    u32 starting;
    u32 head;
    u32 out;
    u32 tsScale;
    u32 ringUnits;
    u32 unit;
    u32 bytesPerUnit;
    u32 base;
    u32 buffered;
    u32 minSeen;
    u32 maxSeen;
    i32 adjust;
    i32 countdown;
    i32 period;
    u8 synced;
};
