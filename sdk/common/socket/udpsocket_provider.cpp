#include "sdk/common/socket/udpsocket_provider.h"

#include "sdk/common/socket/udpsocket.h"

ISocketContext* UDPSocketProvider::CreateSocketContext(IInstanceLog* log)
{
    return new UDPSocketContext();
}

ISocket* UDPSocketProvider::CreateSocket(IoMux* iomux, USocket* user, IInstanceLog* log, bool useIPv6,
                                         ISocketContext* context)
{
    UDPSocket* socket = NewSocket(iomux, user, log);
    socket->OpenSocket(useIPv6);
    return socket;
}

UDPSocket* UDPSocketProvider::NewSocket(IoMux* iomux, USocket* user, IInstanceLog* log)
{
    return new UDPSocket(iomux, user, log, this);
}
