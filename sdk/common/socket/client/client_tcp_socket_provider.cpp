#include "sdk/common/socket/client/client_tcp_socket_provider.h"

#include <sys/socket.h>

#include "platform/interfaces/interfaces.h"
#include "sdk/common/socket/client/client_sockets.h"

ClientTCPSocketProvider::ClientTCPSocketProvider()
{
    CheckInterfaces();
}

ClientTCPSocketProvider::~ClientTCPSocketProvider()
{
    if (counted) theClientSockets.ProviderDeleted();
}

TCPSocket* ClientTCPSocketProvider::NewSocket(IoMux* iomux, USocket* user, IInstanceLog* log)
{
    if (!counted) {
        counted = true;
        theClientSockets.ProviderCounted(iomux);
    }
    ClientTCPSocket* socket = new ClientTCPSocket(iomux, user, log, this);
    sockets.push_back(socket);
    return socket;
}

void ClientTCPSocketProvider::ShutdownSockets()
{
    for (ClientTCPSocket* s = sockets.first; s;) {
        ClientTCPSocket* next = s->vstd::listElement<ClientTCPSocket>::next;
        s->ShutdownSocket();
        s = next;
    }
}

void ClientTCPSocketProvider::RebindSockets()
{
    for (ClientTCPSocket* s = sockets.first; s;) {
        ClientTCPSocket* next = s->vstd::listElement<ClientTCPSocket>::next;
        s->Rebind();
        s = next;
    }
}

void ClientTCPSocketProvider::ReadInterfaceFamilies(ifaddrs* list)
{
    ifaddrs* own = nullptr;
    if (!list) {
        if (PlatformGetInterfaces(&own) != 0) {
            hasIPv4 = hasIPv6 = true;
            return;
        }
        list = own;
    }
    hasIPv4 = hasIPv6 = false;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr) continue;
        if (i->ifa_addr->sa_family == AF_INET) hasIPv4 = true;
        if (i->ifa_addr->sa_family == AF_INET6) hasIPv6 = true;
    }
    if (!hasIPv4 && !hasIPv6) hasIPv4 = hasIPv6 = true;
    if (own) PlatformFreeInterfaces(own);
}

void ClientTCPSocketProvider::CheckInterfaces()
{
    if (PlatformGetInterfaces(&interfaces) != 0) {
        interfaces = nullptr;
        hasIPv4 = hasIPv6 = true;
    }
    else {
        ReadInterfaceFamilies(interfaces);
    }
    for (ClientTCPSocket* s = sockets.first; s;) {
        ClientTCPSocket* next = s->vstd::listElement<ClientTCPSocket>::next;
        s->CheckInterface();
        s = next;
    }
    if (interfaces) PlatformFreeInterfaces(interfaces);
    interfaces = nullptr;
}
