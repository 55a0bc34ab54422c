#pragma once
// The media channel as a video endpoint sees it: numbers the payloads it is given as the channel
// does (a gap skips numbers) and keeps them, with the full intra requests and key-frame ranges.
#include <string>
#include <vector>

#include "media/media_endpoint.h"
#include "video/rtp/video_endpoint.h"
#include "sdk/common/wire/byte_order.h"

struct EndpointChannel : UMediaEndpoint {
    struct Packet {
        std::vector<byte> payload;
        u32 timestamp;
        u16 seq;
        bool marker;
    };
    struct Range {
        u32 len;
        u16 last, first;
    };

    void RtpRecv(const byte* data, int len, u32 timestamp, i16 diff, bool marker) override
    {
        received.push_back({std::vector<byte>(data, data + len), timestamp, (u16)diff, marker});
    }
    void RtpSendResult(unsigned, unsigned, unsigned) override { sendResults++; }
    void RtpSend(const byte* data, int len, u32 timestamp, i16 gap, bool marker) override
    {
        seq = (u16)(seq + gap + 1);
        sent.push_back({std::vector<byte>(data, data + len), timestamp, seq, marker});
    }
    void RtcpSend(const byte*, int) override {}
    void SctpRecv(const byte*, int) override {}
    void SctpRecvAck(unsigned) override {}
    void EndpointEvent(uintptr_t, uintptr_t, uintptr_t, uintptr_t) override {}
    void SctpSend(const byte*, int, unsigned) override {}
    u16 GetRtpSequence() override { return seq; }
    void SendFullIntraRequest(bool) override { fullIntraRequests++; }
    void MediaEvent(unsigned type, void* data) override
    {
        const byte* p = (const byte*)data;
        if (type == VideoEndpoint::keyFrameSequencesEvent) ranges.push_back({GetBe32(p), GetBe16(p + 4), GetBe16(p + 6)});
    }

    u16 seq = 1000;
    std::vector<Packet> sent;
    std::vector<Packet> received;  // seq holds the sequence difference
    std::vector<Range> ranges;
    int sendResults = 0;
    int fullIntraRequests = 0;
};
