#pragma once
// The endpoint of the video media types until video coding exists: a received payload goes to
// the user unchanged, and a frame to send goes out as one RTP packet with the marker set (no
// packetization, no loss map, no pacing).
#include "media/media_endpoint.h"

class IInstanceLog;
class IoMux;

class VideoEndpoint final : public IMediaEndpoint {
public:
    VideoEndpoint(IoMux* loop, int coder, UMediaEndpoint* user, IInstanceLog* log) : coder(coder), user(user) {}
    void Recv(const byte* data, int len, u32 timestamp, i16 sequenceDifference, bool marker) override
    {
        user->RtpRecv(data, len, timestamp, sequenceDifference, marker);
    }
    void Send(const byte* data, int len, u32 timestamp, unsigned, int, bool) override
    {
        user->RtpSend(data, len, timestamp, 0, true);
    }
    int Coder() const { return coder; }

private:
    int coder;
    UMediaEndpoint* user;
};
