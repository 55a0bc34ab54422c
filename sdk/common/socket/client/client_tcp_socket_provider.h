#pragma once
// The application's TCP socket provider: makes ClientTCPSocket objects, keeps them in a list for
// network changes, takes part in the process's socket activity and knows which address families
// the host's interfaces have.
#include <ifaddrs.h>

#include "sdk/common/loop/vstd_list.h"
#include "sdk/common/socket/client/client_tcp_socket.h"
#include "sdk/common/socket/tcpsocket_provider.h"

class ClientTCPSocketProvider : public TCPSocketProvider {
public:
    ClientTCPSocketProvider();
    ~ClientTCPSocketProvider() override;
    TCPSocket* NewSocket(IoMux* iomux, USocket* user, IInstanceLog* log) override;
    void ShutdownSockets();
    void RebindSockets();
    // Reads the interfaces and checks every socket against them.
    void CheckInterfaces();
    // hasIPv4 and hasIPv6 from the list (read afresh when null); both true when the list
    // cannot be read or has neither family.
    void ReadInterfaceFamilies(ifaddrs* list);

    ifaddrs* interfaces = nullptr;  // held only during CheckInterfaces
    bool hasIPv4 = false;
    bool hasIPv6 = false;

private:
    bool counted = false;
    vstd::list<ClientTCPSocket> sockets;
};
