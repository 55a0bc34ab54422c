#include "media/audio_endpoint.h"

#include "sdk/common/base/ms_clock.h"
#include "sdk/common/log/debug.h"

AudioEndpoint::AudioEndpoint(int coder, UMediaEndpoint* user, IInstanceLog* log)
    : user(user), log(log), coder(coder), firstPacketMs(0), lastPacketMs(0), bytes(0), packets(0), lostSum(0),
      oooSum(0), lostEvents(0), oooEvents(0)
{
}

AudioEndpoint::~AudioEndpoint()
{
    if (!bytes) return;
    u32 duration = (u32)lastPacketMs - (u32)firstPacketMs;
    // Bytes * 8 per millisecond is kbit/s.
    unsigned kbps = duration ? (unsigned)((u64)bytes * 8 / duration) : 0;
    Debug::Instance()->Printf("AudioEndpoint(%p)::AudioEndpoint stats seq=%d ooo(%d)=%d lost(%d)=%d bitrate(%d,%d)=%d kbps",
                              (void*)this, (int)packets, (int)oooEvents, (int)oooSum, (int)lostEvents, (int)lostSum,
                              (int)bytes, (int)duration, (int)kbps);
}

void AudioEndpoint::Recv(const byte* data, int len, u32 timestamp, i16 sequenceDifference, bool marker)
{
    user->RtpRecv(data, len, timestamp, sequenceDifference, marker);
    u64 now = MsClock();
    if (!firstPacketMs) firstPacketMs = now;
    lastPacketMs = now;
    packets++;
    if (sequenceDifference > 0) {
        lostSum += sequenceDifference;
        lostEvents++;
    }
    else if (sequenceDifference < 0) {
        oooSum += sequenceDifference;
        oooEvents++;
    }
    bytes += (u32)len;
}

void AudioEndpoint::Send(const byte* data, int len, u32 timestamp, unsigned number, int info, bool flag)
{
    user->RtpSend(data, len, timestamp, 0, false);
}
