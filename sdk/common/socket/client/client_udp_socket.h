#pragma once
// The application's UDP socket: counts itself as a receiver while bound, and survives network
// changes by giving up its descriptor and binding a fresh one to the same address and port.
#include "sdk/common/loop/vstd_list.h"
#include "sdk/common/socket/udpsocket.h"

class ClientUDPSocket : public UDPSocket, public vstd::listElement<ClientUDPSocket> {
public:
    using UDPSocket::UDPSocket;
    ~ClientUDPSocket() override;

    void SocketBindResult(const char* localAddr, u16 localPort) override;
    void SocketShutdown(shutdownReason reason) override;
    // Network gone: close the descriptor, keep state, addresses and lent buffer; no callback.
    void ShutdownSocket();
    // Network back: a new descriptor bound (and connected) as before; no callback.
    void Rebind();

private:
    void Uncount();

    bool receiverCounted = false;
    bool multicastCounted = false;
};
