#pragma once
// The application's TCP socket: re-arms its descriptor after every receive and send (one-shot
// readiness), reports receive activity, checks that an interface of its family exists, and
// keeps bound and listening sockets across network changes.
#include "sdk/common/loop/vstd_list.h"
#include "sdk/common/socket/tcpsocket.h"

class ClientTCPSocket : public TCPSocket, public vstd::listElement<ClientTCPSocket> {
public:
    using TCPSocket::TCPSocket;

    void Connect(const char* address, const char* serverName) override;
    void SocketActivity(bool recv, bool send) override;
    // Network gone: a bound or listening socket closes its descriptor, keeping its state.
    void ShutdownSocket();
    // Network back: such a socket is bound (and listening) again on the same address and port.
    void Rebind();
    // Ends a connection attempt when no interface of its family exists, and a connection whose
    // local address no interface has any more. The close is reported from a later pass.
    void CheckInterface();

private:
    void CloseAndReportLater();
};
