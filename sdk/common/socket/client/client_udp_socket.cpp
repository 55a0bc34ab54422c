#include "sdk/common/socket/client/client_udp_socket.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>

#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/socket/client/client_sockets.h"
#include "sdk/common/socket/socket_address.h"
#include "sdk/common/socket/socket_fd.h"

ClientUDPSocket::~ClientUDPSocket()
{
    Uncount();
}

void ClientUDPSocket::Uncount()
{
    if (receiverCounted) {
        receiverCounted = false;
        theClientSockets.ReceiverStop();
    }
    if (multicastCounted) {
        multicastCounted = false;
        theClientSockets.MulticastReceiverStop();
    }
}

void ClientUDPSocket::SocketBindResult(const char* localAddr, u16 localPort)
{
    if (localPort != 0 && !receiverCounted) {
        receiverCounted = true;
        theClientSockets.ReceiverStart();
    }
    // A receiver of a group: its Bind address was a multicast group and the bind succeeded.
    if (localPort != 0 && multicast && !multicastCounted) {
        multicastCounted = true;
        theClientSockets.MulticastReceiverStart();
    }
    UDPSocket::SocketBindResult(localAddr, localPort);
}

void ClientUDPSocket::SocketShutdown(shutdownReason reason)
{
    Uncount();
    UDPSocket::SocketShutdown(reason);
}

void ClientUDPSocket::ShutdownSocket()
{
    if (!state.In(SocketState::Connected, SocketState::Binding, SocketState::BindDone)) return;
    // The port the system chose for port 0, for a bind result still posted and the rebind.
    if (!state.Is(SocketState::Connected)) SocketBoundAddress(fd, &localAddr);
    SocketCloseDescriptor(loop, this);
}

void ClientUDPSocket::Rebind()
{
    if (!state.In(SocketState::Connected, SocketState::Binding, SocketState::BindDone)) return;
    // A socket made while the network was gone still holds its descriptor, which keeps the port.
    ShutdownSocket();
    if (!OpenDescriptor()) {
        reason = SOCKET_SHUTDOWN_OPEN_FAILED;
        Shutdown();
        return;
    }
    if (bind(fd, (sockaddr*)&localAddr, SocketAddressLength(useIPv6)) != 0)
        InstanceLogPrintf(log, logFlag, "ClientUDPSocket(%08x,%08x)::%s bind() failed (%u : %s)", SocketLogId(this),
                          SocketLogId(user), useIPv6 ? "BindIPv6" : "BindIPv4", errno, strerror(errno));
    RegisterDescriptor();
    bool connected = state.Is(SocketState::Connected);
    if (connected && connect(fd, (sockaddr*)&remoteAddr, SocketAddressLength(useIPv6)) != 0 && errno != EINPROGRESS)
        InstanceLogPrintf(log, logFlag, "ClientUDPSocket(%08x,%08x)::%s connect() failed (%u : %s)", SocketLogId(this),
                          SocketLogId(user), useIPv6 ? "ConnectIPv6" : "ConnectIPv4", errno, strerror(errno));
}
