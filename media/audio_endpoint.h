#pragma once
// The endpoint of audio sessions: RTP payloads pass through unchanged; reception statistics
// are logged once, when the endpoint is deleted.
#include "media/media_endpoint.h"

class IInstanceLog;

class AudioEndpoint : public IMediaEndpoint {
public:
    AudioEndpoint(int coder, UMediaEndpoint* user, IInstanceLog* log);
    ~AudioEndpoint() override;

    void Recv(const byte* data, int len, u32 timestamp, i16 sequenceDifference, bool marker) override;
    void Send(const byte* data, int len, u32 timestamp, unsigned number, int info, bool flag) override;

    UMediaEndpoint* user;
    IInstanceLog* log;
    i32 coder;
    u64 firstPacketMs;
    u64 lastPacketMs;
    u32 bytes;
    u32 packets;
    i32 lostSum;
    i32 oooSum;
    u32 lostEvents;
    u32 oooEvents;
};
