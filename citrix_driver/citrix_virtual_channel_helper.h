#pragma once
// The connection hublioPlugin made to the driver while the driver listens.
#include "sdk/common/base/types.h"
#include "sdk/common/socket/socket.h"

class CitrixVirtualChannel;

class CitrixVirtualChannelHelper final : public USocket {
public:
    explicit CitrixVirtualChannelHelper(CitrixVirtualChannel* channel);
    ~CitrixVirtualChannelHelper();

    void SocketAcceptComplete(ISocket* socket) override;
    void SocketShutdown(ISocket* socket, shutdownReason reason) override;
    void SocketSendResult(ISocket* socket) override;
    void SocketRecvResult(ISocket* socket, void* buf, size_t len) override;
    void SocketRecvCanceled(ISocket* socket, void* buf) override {}

    ISocket* socket;

private:
    CitrixVirtualChannel* channel;
    byte* buffer;
};
