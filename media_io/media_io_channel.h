#pragma once
// One coded stream of a call between a device service and a media connection: the channel's
// interface (IMediaIoChannel, the base of the audio, video and sharing channels) and the
// callbacks of its user (UMediaIoChannel), which pass the channel's output to the media session.
// Slot order is fixed: the remote-services proxies implement the same interfaces. Core thread.
#include <cstddef>
#include <cstdint>

#include "sdk/common/base/types.h"

class IMediaIoChannel {
public:
    virtual ~IMediaIoChannel() {}
    // The media connection is up: start sending and receiving.
    virtual void Open() = 0;
    // One received RTP payload; data is valid during the call only.
    virtual void RtpRecv(const u8* data, size_t len, u32 timestamp, int sequenceDifference, bool marker) = 0;
    virtual void Reserved() {}
    virtual void SctpRecv(const u8* data, size_t len) {}
    virtual void SctpRecvAck(unsigned number) {}
    virtual void EndpointEvent(uintptr_t value1, uintptr_t value2, uintptr_t value3, uintptr_t value4,
                               uintptr_t value5) {}
    // Stops the flow; only the owner deletes the channel.
    virtual void Close() = 0;
    // 0 full intra request, 1 picture loss, 2 key-frame sequence, 3 negative acknowledgement.
    virtual void EventRecv(int event, void* context) {}
    // Each kind of channel declares its own Initialize next.
};

class UMediaIoChannel {
public:
    // One media unit (audio: one RTP payload); data is valid during the call only.
    virtual void MediaIoRtpSend(const u8* data, size_t len, u32 timestamp, int flag, bool marker) = 0;
    virtual void MediaIoRtpForward(const u8* data, size_t len, u32 timestamp, int sequenceGap, bool marker) {}
    virtual void MediaIoRtcpSend(const u8* data, size_t len) {}
    virtual void MediaIoSctpSend(const u8* data, size_t len, unsigned number) {}
    virtual void MediaIoCloseComplete(IMediaIoChannel* channel) {}
    virtual void MediaIoFullIntraRequest() {}
    // The channel cannot do its part (code and text as of a media channel error); text is
    // valid during the call only.
    virtual void MediaIoError(int code, const char* text) {}

protected:
    ~UMediaIoChannel() = default;
};
