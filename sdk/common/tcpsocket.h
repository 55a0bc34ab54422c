#pragma once
// The non-blocking TCP stream socket of the socket family, IPv4 or IPv6, client and server side:
// keep-alive, no Nagle delay, a send queue for what the kernel does not take at once, listen and
// accept.
#include <sys/socket.h>

#include "sdk/common/io_context.h"
#include "sdk/common/io_exec.h"
#include "sdk/common/socket.h"
#include "sdk/common/socket_send_queue.h"

class TCPSocketProvider;

class TCPSocket : public ISocket, public UIoContext, public UIoExec {
public:
    TCPSocket(IoMux* loop, USocket* user, IInstanceLog* log, TCPSocketProvider* provider);
    ~TCPSocket() override;

    void Connect(const char* address, const char* serverName) override;
    void Bind(const char* localAddr, u16 localPort) override;
    void Bind(const char* localAddr, u16 localPort, bool reuseAddr) override;
    void GetLocalAddress(char* buf, unsigned size, u16* port) override;
    void Listen() override;
    void Accept(USocket* remoteUser) override;
    void Shutdown() override;
    void Send(const void* buf, size_t len) override;
    void Recv(void* buf, size_t len, bool recvPartial) override;
    void SetQoS(int cls) override;
    void SetUser(USocket* user, bool* accepted, char** address, char** serverName) override;

    // Called after the descriptor is registered (false, false), after every recv() into a lent
    // buffer and every accept() (true, false) and after every send() (false, true).
    virtual void SocketActivity(bool recv, bool send) {}
    virtual void OpenSocket(bool useIPv6);

    void IoContextNotify(bool readable, bool writable) override;
    void IoExec(void* data) override;

protected:
    enum Event {
        EVENT_SEND_RESULT = 1,
        EVENT_RECEIVE = 2,
        EVENT_BIND_RESULT = 3,
        EVENT_SHUTDOWN = 4,
        EVENT_ACCEPT = 5,
        EVENT_RECV_ZERO = 6,
        // Only makes the loop arm write readiness again for the queued data.
        EVENT_WAIT_WRITABLE = 7,
    };

    bool ConnectIPv4(const char* address);
    bool ConnectIPv6(const char* address);
    bool BindIPv4(const char* localAddr, u16 localPort);
    bool BindIPv6(const char* localAddr, u16 localPort);
    bool DoAccept();
    bool ReceiveData();
    bool SendQueuedData();
    void Post(Event event);
    void FinalClose();

    IoMux* loop;
    IInstanceLog* log;
    TCPSocketProvider* provider;
    USocket* user;
    bool useIPv6;
    socketState state;
    SocketSendQueue queue;
    sockaddr_storage remoteAddr;
    sockaddr_storage localAddr;
    byte* recvBuf;
    size_t recvLen;
    size_t recvd;
    bool recvPartial;
    unsigned pending;
    bool shutdownRequested;
    shutdownReason reason;
    bool server;
    bool accepted;
    int acceptedFd;
    char* address;
    char* serverName;
};
