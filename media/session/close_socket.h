#pragma once
// Wakes the pending receive of a closing channel's UDP socket: one byte, 0xCC, sent from a
// fresh socket to that socket's own address and port. Reports completion once and then deletes
// itself.
#include "sdk/common/base/types.h"
#include "sdk/common/log/log_flags.h"
#include "sdk/common/loop/task.h"
#include "sdk/common/socket/socket.h"

class IInstanceLog;

// Instance-log flag of the close tasks' lines.
constexpr u64 CLOSE_SOCKET_LOG_FLAG = LOG_FLAG_CLOSE_SOCKET;

class CloseSocket : public USocket, public ITask {
public:
    // channelSocket is only named in the log.
    CloseSocket(IoMux* iomux, ISocketProvider* provider, bool ipv6, ISocket* channelSocket, const char* localAddress,
                unsigned port, IInstanceLog* log);
    ~CloseSocket() override;
    void Start(UTask* taskUser) override;

    char target[80];

private:
    void SocketConnectComplete(ISocket* socket) override;
    void SocketSendResult(ISocket* socket) override;
    void SocketShutdown(ISocket* socket, shutdownReason reason) override;
    void SocketRecvCanceled(ISocket* socket, void* buf) override {}

    IInstanceLog* log;
    IoMux* iomux;
    ISocketProvider* provider;
    ISocket* socket = nullptr;
    bool ipv6;
};
