#pragma once
// The application's UDP socket provider: makes ClientUDPSocket objects, keeps them in a list for
// network changes and takes part in the process's socket activity.
#include "sdk/common/loop/vstd_list.h"
#include "sdk/common/socket/client/client_udp_socket.h"
#include "sdk/common/socket/udpsocket_provider.h"

class ClientUDPSocketProvider : public UDPSocketProvider {
public:
    ~ClientUDPSocketProvider() override;
    UDPSocket* NewSocket(IoMux* iomux, USocket* user, IInstanceLog* log) override;
    // Network gone: every bound or connected socket gives up its descriptor.
    void ShutdownSockets();
    // Network back: those sockets are bound (and connected) again as before.
    void RebindSockets();

private:
    bool counted = false;
    vstd::list<ClientUDPSocket> sockets;
};
