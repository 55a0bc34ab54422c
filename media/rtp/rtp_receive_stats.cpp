#include "media/rtp/rtp_receive_stats.h"

#include <algorithm>
#include <cstdint>

RtpSequenceResult RtpReceiveStats::OnSequence(u32 ssrc, u16 sequence, bool marker)
{
    RtpSequenceResult res = {};
    if (ssrc != remoteSsrc) {
        Restart();
        remoteSsrc = ssrc;
        res.newSource = true;
    }
    if (extHighest == 0) extHighest = (u16)(sequence - 1);
    received++;
    i16 d = (i16)(u16)(sequence - (u16)extHighest);
    res.difference = (i16)(u16)(d - 1);
    bool late = d <= 0;
    if (d != 1 && !marker) {
        if (d >= 2) {
            u32 n = d <= 9 ? (u32)(d - 1) : 1;
            lost = lost < INT32_MAX - 9 ? lost + (i32)n : INT32_MAX;
            res.windowLoss = n;
        } else if (std::find(lastSeen, lastSeen + 4, sequence) == lastSeen + 4) {
            lost = lost > INT32_MIN ? lost - 1 : lost;
            res.uncounted = true;
        }
    }
    lastSeen[sequence & 3] = sequence;
    if (!late) {
        // Count a wrap of the 16-bit numbers into the upper half.
        if (sequence < (u16)extHighest) extHighest += 0x10000;
        extHighest = (extHighest & 0xFFFF0000u) | sequence;
    }
    return res;
}

bool RtpReceiveStats::OnTiming(u32 timestamp, u32 arrival, u16 factor)
{
    bool tooLate = false;
    if (haveArrival) {
        i64 diff = (i32)((lastArrival + timestamp) - (lastTimestamp + arrival));
        i64 d = (diff < 0 ? -diff : diff) / std::max<u16>(factor, 1);
        tooLate = d > 1600;
        i64 j = (i64)jitter + ((d - (i64)jitter) >> 4);
        jitter = (u32)std::clamp<i64>(j, 0, UINT32_MAX);
    }
    lastTimestamp = timestamp;
    lastArrival = arrival;
    haveArrival = true;
    return tooLate;
}

void RtpReceiveStats::Restart()
{
    extHighest = 0;
    lastTimestamp = 0;
    lastArrival = 0;
    haveArrival = false;
    jitter = 0;
}

u8 RtpReceiveStats::FractionLost() const
{
    if (lost <= 0 || received == 0) return 0;
    return (u8)std::min<u64>((u64)lost * 256 / received, 255);
}

u32 RtcpTime16(u32 now8, u32 since8)
{
    return (u32)((u64)(u32)(now8 - since8) * 8192 / 1000);
}

bool LossWindow::Count(u32 n, u32 packetsReceived)
{
    bool opens = lost == 0 && n > 0;
    if (opens) start = packetsReceived;
    lost = (u8)std::min<u32>(lost + std::min<u32>(n, 255), 255);
    return opens;
}

void LossWindow::Uncount()
{
    if (lost) lost--;
}

bool LossWindow::Judge(u32 packetsReceived, u32* percent)
{
    u32 l = lost, r = packetsReceived - start;
    *percent = 0;
    if ((u64)r >= 30 * (u64)l) {
        lost = 0;
        return false;
    }
    *percent = l * 100 / std::max(l, r);
    return true;
}
