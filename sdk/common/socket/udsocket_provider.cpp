#include "sdk/common/socket/udsocket_provider.h"

#include "sdk/common/socket/udsocket.h"

ISocketContext* UDSocketProvider::CreateSocketContext(IInstanceLog* log)
{
    return new UDSocketContext();
}

ISocket* UDSocketProvider::CreateSocket(IoMux* iomux, USocket* user, IInstanceLog* log, bool useIPv6,
                                        ISocketContext* context)
{
    return NewSocket(iomux, user, log);
}

UDSocket* UDSocketProvider::NewSocket(IoMux* iomux, USocket* user, IInstanceLog* log)
{
    return new UDSocket(iomux, user, log, this);
}
