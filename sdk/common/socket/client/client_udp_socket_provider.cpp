#include "sdk/common/socket/client/client_udp_socket_provider.h"

#include "sdk/common/socket/client/client_sockets.h"

ClientUDPSocketProvider::~ClientUDPSocketProvider()
{
    if (counted) theClientSockets.ProviderDeleted();
}

UDPSocket* ClientUDPSocketProvider::NewSocket(IoMux* iomux, USocket* user, IInstanceLog* log)
{
    if (!counted) {
        counted = true;
        theClientSockets.ProviderCounted(iomux);
    }
    ClientUDPSocket* socket = new ClientUDPSocket(iomux, user, log, this);
    sockets.push_back(socket);
    return socket;
}

void ClientUDPSocketProvider::ShutdownSockets()
{
    for (ClientUDPSocket* s = sockets.first; s;) {
        ClientUDPSocket* next = s->vstd::listElement<ClientUDPSocket>::next;
        s->ShutdownSocket();
        s = next;
    }
}

void ClientUDPSocketProvider::RebindSockets()
{
    for (ClientUDPSocket* s = sockets.first; s;) {
        ClientUDPSocket* next = s->vstd::listElement<ClientUDPSocket>::next;
        s->Rebind();
        s = next;
    }
}
