#include "media/rtp/sent_packets.h"

void SentPackets::Keep(u16 sequence, const byte* data, size_t len)
{
    Slot& s = slots[sequence % capacity];
    s.used = true;
    s.sequence = sequence;
    s.resends = 0;
    s.data.assign(data, data + len);
}

const std::vector<byte>* SentPackets::Resend(u16 sequence)
{
    Slot& s = slots[sequence % capacity];
    if (!s.used || s.sequence != sequence || s.resends >= maxResends) return nullptr;
    s.resends++;
    return &s.data;
}

void SentPackets::Clear()
{
    for (Slot& s : slots) s.used = false;
}

int NackSequences(u16 pid, u16 blp, u16 out[17])
{
    int n = 0;
    out[n++] = pid;
    for (int i = 0; i < 16; i++)
        if (blp & (1u << i)) out[n++] = (u16)(pid + i + 1);
    return n;
}
