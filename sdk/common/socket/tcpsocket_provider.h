#pragma once
// The factory of TCP sockets and their (empty) option object.
#include "sdk/common/socket/socket.h"

class TCPSocket;

class TCPSocketContext : public ISocketContext {};

class TCPSocketProvider : public ISocketProvider {
public:
    ISocketContext* CreateSocketContext(IInstanceLog* log) override;
    // Opens the descriptor at once; a failed open reaches the user as SocketShutdown (4).
    ISocket* CreateSocket(IoMux* iomux, USocket* user, IInstanceLog* log, bool useIPv6, ISocketContext* context) override;
    // Also makes the sockets of accepted connections.
    virtual TCPSocket* NewSocket(IoMux* iomux, USocket* user, IInstanceLog* log);
};
