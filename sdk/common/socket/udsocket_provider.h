#pragma once
// The factory of Unix-domain stream sockets and their (empty) option object.
#include "sdk/common/socket/socket.h"

class UDSocket;

class UDSocketContext : public ISocketContext {};

class UDSocketProvider : public ISocketProvider {
public:
    ISocketContext* CreateSocketContext(IInstanceLog* log) override;
    // The descriptor is opened by the first Connect or Bind; useIPv6 and context are not used.
    ISocket* CreateSocket(IoMux* iomux, USocket* user, IInstanceLog* log, bool useIPv6, ISocketContext* context) override;
    // Also makes the sockets of accepted connections.
    virtual UDSocket* NewSocket(IoMux* iomux, USocket* user, IInstanceLog* log);
};
