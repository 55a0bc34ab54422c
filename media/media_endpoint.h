#pragma once
// Per-media-type payload adapters of a media channel (IMediaEndpoint, called back through
// UMediaEndpoint, which the channel implements), and recording containers (IMediaContainer,
// whose output goes to a UMediaContainer).
#include "sdk/common/base/types.h"

class IMediaEndpoint {
public:
    virtual ~IMediaEndpoint() {}
    // One received RTP payload, or for application sharing one SCTP message with the other
    // values 0.
    virtual void Recv(const byte* data, int len, u32 timestamp, i16 sequenceDifference, bool marker) = 0;
    // One media unit to send.
    virtual void Send(const byte* data, int len, u32 timestamp, unsigned number, int info, bool flag) = 0;
};

class UMediaEndpoint {
public:
    virtual void RtpRecv(const byte* data, int len, u32 timestamp, i16 sequenceDifference, bool marker) = 0;
    virtual void RtpSendResult(unsigned value1, unsigned value2, unsigned value3) = 0;
    virtual void RtpSend(const byte* data, int len, u32 timestamp, i16 sequenceGap, bool marker) = 0;
    virtual void RtcpSend(const byte* packet, int len) = 0;
    virtual void SctpRecv(const byte* data, int len) = 0;
    virtual void SctpRecvAck(unsigned number) = 0;
    virtual void EndpointEvent(uintptr_t value1, uintptr_t value2, uintptr_t value3, uintptr_t value4) = 0;
    virtual void SctpSend(const byte* data, int len, unsigned number) = 0;
    virtual u16 GetRtpSequence() = 0;
    virtual void SendFullIntraRequest(bool repeat) = 0;
    virtual void MediaEvent(unsigned type, void* data) = 0;

protected:
    ~UMediaEndpoint() = default;
};

class IInstanceLog;
class IoMux;

// Makes the endpoints of one media kind; the kind's layer supplies it to the media provider.
class IMediaEndpointFactory {
public:
    virtual IMediaEndpoint* CreateEndpoint(IoMux* iomux, int coder, UMediaEndpoint* user, IInstanceLog* log) = 0;

protected:
    ~IMediaEndpointFactory() = default;
};

// The factories of the kinds whose endpoints live above media (which makes the audio endpoint
// itself). A kind without one is neither sent nor received.
struct MediaEndpointFactories {
    IMediaEndpointFactory* video = nullptr;
    IMediaEndpointFactory* sharing = nullptr;
};

class IMediaContainer {
public:
    virtual ~IMediaContainer() {}
    virtual void PutSample(const byte* data, int len, u32 timestamp) = 0;
    // Prepares the container for a new file.
    virtual void Initialize() = 0;
};

class UMediaContainer {
public:
    virtual void ContainerSample(const byte* data, u32 len) = 0;

protected:
    ~UMediaContainer() = default;
};
