#pragma once
// The latest RTP packets of one stream as they went on the wire (protected, when SRTP is on),
// by sequence number: a generic NACK (RFC 4585) is answered by sending the same bytes again,
// which a receiver that never got them takes as a late arrival.
#include <array>
#include <cstddef>
#include <vector>

#include "sdk/common/base/types.h"

class SentPackets {
public:
    // A second and more of a camera's stream at its highest rate; older packets are of no use
    // to a receiver that is already showing later pictures.
    static constexpr size_t capacity = 256;
    // A packet sent again that is lost too is asked for again; a peer that asks for more gets
    // nothing, so that its requests cannot multiply what we send.
    static constexpr unsigned maxResends = 2;

    void Keep(u16 sequence, const byte* data, size_t len);
    // The packet of that sequence number to send again, counted; null when it is no longer (or
    // never was) kept, or was sent again maxResends times.
    const std::vector<byte>* Resend(u16 sequence);
    void Clear();

private:
    struct Slot {
        bool used = false;
        u16 sequence = 0;
        unsigned resends = 0;
        std::vector<byte> data;
    };
    std::array<Slot, capacity> slots;
};

// The sequence numbers one NACK entry asks for: its packet id and those its bitmask marks
// (bit i is pid + i + 1), in order.
int NackSequences(u16 pid, u16 blp, u16 out[17]);
