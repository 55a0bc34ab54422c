#pragma once
// The factory of UDP sockets and their (empty) option object.
#include "sdk/common/socket/socket.h"

class UDPSocket;

class UDPSocketContext : public ISocketContext {};

class UDPSocketProvider : public ISocketProvider {
public:
    ISocketContext* CreateSocketContext(IInstanceLog* log) override;
    // Opens the descriptor at once; the socket is returned even when that failed (its next
    // Connect or Bind then reports SocketShutdown with reason 4).
    ISocket* CreateSocket(IoMux* iomux, USocket* user, IInstanceLog* log, bool useIPv6, ISocketContext* context) override;
    virtual UDPSocket* NewSocket(IoMux* iomux, USocket* user, IInstanceLog* log);
};
