#include "sdk/common/socket/client/client_socket_providers.h"

#include "sdk/common/service/openssl_shared/tlssocket_provider.h"
#include "sdk/common/socket/client/client_tcp_socket_provider.h"
#include "sdk/common/socket/client/client_ud_socket_provider.h"
#include "sdk/common/socket/client/client_udp_socket_provider.h"

ClientSocketProviders::ClientSocketProviders()
    : udp(new ClientUDPSocketProvider()), tcp(new ClientTCPSocketProvider()), tls(new TLSSocketProvider(tcp)),
      uds(new ClientUDSocketProvider())
{
}

ClientSocketProviders::~ClientSocketProviders()
{
    delete uds;
    delete tls;
    delete tcp;
    delete udp;
}

void ClientSocketProviders::NetworkDown()
{
    udp->ShutdownSockets();
    tcp->ShutdownSockets();
}

void ClientSocketProviders::NetworkUp()
{
    udp->RebindSockets();
    tcp->RebindSockets();
}
