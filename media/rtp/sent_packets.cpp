#include "media/rtp/sent_packets.h"

void SentPackets::Keep(u16 sequence, const byte* data, size_t len)
{
    Slot& s = slots[sequence % capacity];
    s.used = true;
    s.sequence = sequence;
    s.data.assign(data, data + len);
}

const std::vector<byte>* SentPackets::Find(u16 sequence) const
{
    const Slot& s = slots[sequence % capacity];
    return s.used && s.sequence == sequence ? &s.data : nullptr;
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
