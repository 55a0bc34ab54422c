#include "sdk/common/socket/tcpsocket_provider.h"

#include "sdk/common/socket/tcpsocket.h"

ISocketContext* TCPSocketProvider::CreateSocketContext(IInstanceLog* log)
{
    return new TCPSocketContext();
}

ISocket* TCPSocketProvider::CreateSocket(IoMux* iomux, USocket* user, IInstanceLog* log, bool useIPv6,
                                         ISocketContext* context)
{
    TCPSocket* socket = NewSocket(iomux, user, log);
    socket->OpenSocket(useIPv6);
    return socket;
}

TCPSocket* TCPSocketProvider::NewSocket(IoMux* iomux, USocket* user, IInstanceLog* log)
{
    return new TCPSocket(iomux, user, log, this);
}
