#pragma once
// The endpoint of application-sharing sessions: messages travel over the channel's SCTP data
// channel.
#include "media/media_endpoint.h"

class IInstanceLog;

class AppSharingEndpoint : public IMediaEndpoint {
public:
    AppSharingEndpoint(int coder, UMediaEndpoint* user, IInstanceLog* log);

    void Recv(const byte* data, int len, u32 timestamp, i16 sequenceDifference, bool marker) override;
    void Send(const byte* data, int len, u32 timestamp, unsigned number, int info, bool flag) override;

    UMediaEndpoint* user;
    IInstanceLog* log;
    i32 coder;
};

// Creates the endpoint of application-sharing channels.
class AppSharingEndpointFactory : public IMediaEndpointFactory {
public:
    IMediaEndpoint* CreateEndpoint(IoMux* iomux, int coder, UMediaEndpoint* user, IInstanceLog* log) override;
    // One factory serves the process.
    static IMediaEndpointFactory* Instance();
};
