#include "sdk/common/socket/socket.h"

#include "sdk/common/log/debug_assert.h"

ISocket* ISocketProvider::UpgradeToTLSSocket(ISocket* fromTCPSocket, IoMux* iomux, USocket* user, IInstanceLog* log,
                                             ISocketContext* context)
{
    ASSERT("UpgradeToTLSSocket() only allowed for TLSSocketProviders!");
}
