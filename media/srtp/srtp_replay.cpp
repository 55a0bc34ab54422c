#include "media/srtp/srtp_replay.h"

bool SrtpReplayWindow::Fresh(u64 index) const
{
    if (!any || index > highest) return true;
    u64 behind = highest - index;
    return behind < kSize && !Seen(behind);
}

void SrtpReplayWindow::Accept(u64 index)
{
    if (!any || index > highest) {
        u64 shift = any ? index - highest : kSize;
        if (shift >= kSize) {
            bits[0] = bits[1] = 0;
        } else if (shift >= 64) {
            bits[1] = bits[0] << (shift - 64);
            bits[0] = 0;
        } else if (shift) {
            bits[1] = bits[1] << shift | bits[0] >> (64 - shift);
            bits[0] <<= shift;
        }
        bits[0] |= 1;
        highest = index;
        any = true;
        return;
    }
    u64 behind = highest - index;
    if (behind < kSize) bits[behind / 64] |= (u64)1 << (behind % 64);
}
