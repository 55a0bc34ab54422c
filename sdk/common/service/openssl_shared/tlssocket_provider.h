#pragma once
// Makes TLS sockets over the sockets of a TCP provider, and turns an existing TCP connection
// into a TLS one.
#include "sdk/common/socket/socket.h"

class TLSSocket;

class TLSSocketProvider : public ISocketProvider {
public:
    explicit TLSSocketProvider(ISocketProvider* tcpSocketProvider) : tcpSocketProvider(tcpSocketProvider) {}

    // An SSL context of the provider; the caller sets certificates and ALPN on it.
    ISocketContext* CreateSocketContext(IInstanceLog* log) override;
    ISocket* CreateSocket(IoMux* iomux, USocket* user, IInstanceLog* log, bool useIPv6, ISocketContext* context) override;
    // fromTCPSocket belongs to the returned socket from then on.
    ISocket* UpgradeToTLSSocket(ISocket* fromTCPSocket, IoMux* iomux, USocket* user, IInstanceLog* log,
                                ISocketContext* context) override;
    // Also makes the sockets of accepted connections; a tcpSocket marks an upgrade.
    virtual TLSSocket* NewSocket(IoMux* iomux, USocket* user, ISocketContext* context, IInstanceLog* log,
                                 ISocket* tcpSocket);

private:
    ISocketProvider* tcpSocketProvider;
};
