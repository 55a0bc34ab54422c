#include "sdk/common/socket/client/client_tcp_socket.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>

#include "platform/interfaces/interfaces.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/socket/client/client_sockets.h"
#include "sdk/common/socket/client/client_tcp_socket_provider.h"
#include "sdk/common/socket/socket_address.h"
#include "sdk/common/socket/socket_fd.h"

namespace {

constexpr u64 logFlag = LOG_FLAG_TCP;

bool SameAddress(const sockaddr* a, const sockaddr_storage* local)
{
    if (!a || a->sa_family != local->ss_family) return false;
    if (a->sa_family == AF_INET)
        return ((const sockaddr_in*)a)->sin_addr.s_addr == ((const sockaddr_in*)local)->sin_addr.s_addr;
    return memcmp(&((const sockaddr_in6*)a)->sin6_addr, &((const sockaddr_in6*)local)->sin6_addr, 16) == 0;
}

}  // namespace

void ClientTCPSocket::Connect(const char* address, const char* serverName)
{
    TCPSocket::Connect(address, serverName);
    CheckInterface();
}

void ClientTCPSocket::SocketActivity(bool recv, bool send)
{
    if (recv) theClientSockets.SocketActivity();
    loop->FDArm(this, recv, send);
}

void ClientTCPSocket::ShutdownSocket()
{
    if (!state.In(SocketState::Binding, SocketState::BindDone, SocketState::Listening)) return;
    // The port the system chose for port 0, for a bind result still posted and the rebind.
    SocketBoundAddress(fd, &localAddr);
    SocketCloseDescriptor(loop, this);
}

void ClientTCPSocket::Rebind()
{
    if (!state.In(SocketState::Binding, SocketState::BindDone, SocketState::Listening)) return;
    // A socket made while the network was gone still holds its descriptor, which keeps the port.
    ShutdownSocket();
    if (!OpenDescriptor()) {
        reason = SOCKET_SHUTDOWN_OPEN_FAILED;
        Shutdown();
    }
    if (fd >= 0) {
        int on = 1;
        if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0)
            InstanceLogPrintf(log, logFlag, "ClientTCPSocket(%08x,%08x)::Bind setsockopt() failed (%u : %s)",
                              SocketLogId(this), SocketLogId(user), errno, strerror(errno));
        setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof(on));
        if (bind(fd, (sockaddr*)&localAddr, SocketAddressLength(useIPv6)) != 0) {
            InstanceLogPrintf(log, logFlag, "ClientTCPSocket(%08x,%08x)::%s bind() failed (%u : %s)", SocketLogId(this),
                              SocketLogId(user), useIPv6 ? "BindIPv6" : "BindIPv4", errno, strerror(errno));
        }
        else if (state.Is(SocketState::Listening)) {
            if (listen(fd, 128) != 0)
                InstanceLogPrintf(log, logFlag, "ClientTCPSocket(%08x,%08x)::Listen listen() failed (%u : %s)",
                                  SocketLogId(this), SocketLogId(user), errno, strerror(errno));
            RegisterDescriptor(fd);
        }
    }
}

void ClientTCPSocket::CheckInterface()
{
    if (Server() || !posts.Open()) return;
    ClientTCPSocketProvider* p = static_cast<ClientTCPSocketProvider*>(provider);
    if (state.Is(SocketState::Connecting)) {
        if (!p->hasIPv4 && !p->hasIPv6) p->ReadInterfaceFamilies(nullptr);
        if (useIPv6 ? p->hasIPv6 : p->hasIPv4) return;
        SocketDebugPrintf("ClientTCPSocket(%08x,%08x)::CheckInterface \"%s\" no interface, so shutdown", SocketLogId(this),
                          SocketLogId(user), address ? address : "");
        // A connect that cannot leave this host failed: reason 5, not a normal close. The user
        // hears it from a later pass: it may delete the socket in the report.
        reason = SOCKET_SHUTDOWN_CONNECT_FAILED;
        CloseAndReportLater();
        return;
    }
    if (!state.Is(SocketState::Connected)) return;
    sockaddr_storage local;
    socklen_t len = sizeof(local);
    memset(&local, 0, sizeof(local));
    if (getsockname(fd, (sockaddr*)&local, &len) != 0) return;
    ifaddrs* own = nullptr;
    ifaddrs* list = p->interfaces;
    if (!list && PlatformGetInterfaces(&own) == 0) list = own;
    bool found = false;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next) found = SameAddress(i->ifa_addr, &local);
    if (own) PlatformFreeInterfaces(own);
    if (found || (!list && !own)) return;
    char text[64] = "";
    u16 port;
    GetLocalAddress(text, sizeof(text), &port);
    SocketDebugPrintf("ClientTCPSocket(%08x,%08x)::CheckInterface %s gone, so shutdown", SocketLogId(this),
                      SocketLogId(user), text);
    CloseAndReportLater();
}

void ClientTCPSocket::CloseAndReportLater()
{
    // No readiness of the dead connection may reach the user before the posted close.
    SocketCloseDescriptor(loop, this);
    posts.ForceLater();
}
