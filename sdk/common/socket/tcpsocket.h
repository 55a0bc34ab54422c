#pragma once
// The non-blocking TCP stream socket of the socket family, IPv4 or IPv6, client and server side:
// keep-alive, no Nagle delay, a send queue for what the kernel does not take at once, listen and
// accept.
#include <sys/socket.h>

#include "sdk/common/socket/stream_socket.h"

class TCPSocketProvider;

class TCPSocket : public StreamSocket {
public:
    TCPSocket(IoMux* loop, USocket* user, IInstanceLog* log, TCPSocketProvider* provider);
    ~TCPSocket() override;

    void Connect(const char* address, const char* serverName) override;
    void Bind(const char* localAddr, u16 localPort) override;
    void Bind(const char* localAddr, u16 localPort, bool reuseAddr) override;
    void GetLocalAddress(char* buf, unsigned size, u16* port) override;
    void SetQoS(int cls) override;
    void SetUser(USocket* user, bool* accepted, char** address, char** serverName) override;

    virtual void OpenSocket(bool useIPv6);

protected:
    // socket() and its options, the state left alone; false on a failure (the descriptor may
    // be open).
    bool OpenDescriptor();
    StreamSocket* NewAcceptedSocket(USocket* remoteUser) override;
    bool TakeConnection(int connection, const sockaddr_storage* peer, char* text, unsigned size, u16* port) override;
    void BoundAddress(char* text, unsigned size, u16* port) override;
    void ConditionSeen(int err) override;

    TCPSocketProvider* provider;
    bool useIPv6;
    sockaddr_storage remoteAddr;
    sockaddr_storage localAddr;
    bool accepted;
    char* address;
    char* serverName;
};
