#include "sdk/common/service/openssl_shared/tlssocket_provider.h"

#include "sdk/common/log/debug_assert.h"
#include "sdk/common/service/openssl_shared/ssl.h"
#include "sdk/common/service/openssl_shared/tlssocket.h"

ISocketContext* TLSSocketProvider::CreateSocketContext(IInstanceLog* log)
{
    return GetSSLProvider()->CreateSSLSocketContext(log);
}

ISocket* TLSSocketProvider::CreateSocket(IoMux* iomux, USocket* user, IInstanceLog* log, bool useIPv6,
                                         ISocketContext* context)
{
    TLSSocket* tls = NewSocket(iomux, user, context, log, nullptr);
    tls->SetTcpSocket(tcpSocketProvider->CreateSocket(iomux, tls, log, useIPv6, context));
    return tls;
}

ISocket* TLSSocketProvider::UpgradeToTLSSocket(ISocket* fromTCPSocket, IoMux* iomux, USocket* user, IInstanceLog* log,
                                               ISocketContext* context)
{
    if (dynamic_cast<TLSSocket*>(fromTCPSocket))
        ASSERT("TLSSocketProvider::UpgradeToTLSSocket() must not be called with a TLS socket instance passed to fromTCPSocket!");
    TLSSocket* tls = NewSocket(iomux, user, context, log, fromTCPSocket);
    tls->TakeOver();
    return tls;
}

TLSSocket* TLSSocketProvider::NewSocket(IoMux* iomux, USocket* user, ISocketContext* context, IInstanceLog* log,
                                        ISocket* tcpSocket)
{
    return new TLSSocket(iomux, user, context, log, this, tcpSocket);
}
