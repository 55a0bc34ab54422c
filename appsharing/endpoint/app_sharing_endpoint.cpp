#include "appsharing/endpoint/app_sharing_endpoint.h"

AppSharingEndpoint::AppSharingEndpoint(int coder, UMediaEndpoint* user, IInstanceLog* log)
    : user(user), log(log), coder(coder)
{
}

void AppSharingEndpoint::Recv(const byte* data, int len, u32 timestamp, i16 sequenceDifference, bool marker)
{
    user->SctpRecv(data, len);
}

void AppSharingEndpoint::Send(const byte* data, int len, u32 timestamp, unsigned number, int info, bool flag)
{
    user->SctpSend(data, len, number);
}

IMediaEndpoint* AppSharingEndpointFactory::CreateEndpoint(IoMux*, int coder, UMediaEndpoint* user, IInstanceLog* log)
{
    return new AppSharingEndpoint(coder, user, log);
}

IMediaEndpointFactory* AppSharingEndpointFactory::Instance()
{
    static AppSharingEndpointFactory factory;
    return &factory;
}
