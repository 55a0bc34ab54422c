#include "media/session/close_socket.h"

#include "sdk/common/log/instance_log.h"
#include "sdk/common/text/str_format.h"
#include "sdk/common/text/str_null.h"

namespace {

const byte wakeByte = 0xcc;

}  // namespace

CloseSocket::CloseSocket(IoMux* iomux, ISocketProvider* provider, bool ipv6, ISocket* channelSocket,
                         const char* localAddress, unsigned port, IInstanceLog* log)
    : log(log), iomux(iomux), provider(provider), ipv6(ipv6)
{
    str_snprintf(target, sizeof(target), ipv6 ? "[%s]:%u" : "%s:%u", str_or_empty(localAddress), port);
    InstanceLogPrintf(log, CLOSE_SOCKET_LOG_FLAG, "CloseSocket(%p)::CloseSocket (%s) udpsocket=%p", this, target,
                      channelSocket);
}

CloseSocket::~CloseSocket()
{
    InstanceLogPrintf(log, CLOSE_SOCKET_LOG_FLAG, "CloseSocket(%p)::~CloseSocket", this);
    delete socket;
}

void CloseSocket::Start(UTask* taskUser)
{
    user = taskUser;
    InstanceLogPrintf(log, CLOSE_SOCKET_LOG_FLAG, "CloseSocket(%p)::Start %s", this, target);
    socket = provider->CreateSocket(iomux, this, log, ipv6, nullptr);
    socket->Connect(target, nullptr);
}

void CloseSocket::SocketConnectComplete(ISocket* s)
{
    InstanceLogPrintf(log, CLOSE_SOCKET_LOG_FLAG, "CloseSocket(%p)::SocketConnectComplete %s", this, target);
    s->Send(&wakeByte, 1);
}

void CloseSocket::SocketSendResult(ISocket* s)
{
    InstanceLogPrintf(log, CLOSE_SOCKET_LOG_FLAG, "CloseSocket(%p)::SocketSendResult %s", this, target);
    s->Shutdown();
}

void CloseSocket::SocketShutdown(ISocket* s, shutdownReason reason)
{
    InstanceLogPrintf(log, CLOSE_SOCKET_LOG_FLAG, "CloseSocket(%p)::SocketShutdown %i", this, (int)reason);
    TaskComplete();
    delete this;
}
