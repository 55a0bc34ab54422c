#pragma once
// The non-blocking Unix-domain stream socket of the socket family: the link between the relay
// driver and the plug-in process, and the app-platform service connection. The socket file is
// readable and writable by its owner only, and a connecting peer of another user is refused.
#include "sdk/common/io_context.h"
#include "sdk/common/io_exec.h"
#include "sdk/common/socket.h"
#include "sdk/common/socket_send_queue.h"

class UDSocketProvider;

class UDSocket : public ISocket, public UIoContext, public UIoExec {
public:
    UDSocket(IoMux* loop, USocket* user, IInstanceLog* log, UDSocketProvider* provider);
    ~UDSocket() override;

    using ISocket::Bind;
    // path: 1 to 103 bytes.
    void Connect(const char* path, const char* serverName) override;
    void Bind(const char* path, u16 port) override;
    void Listen() override;
    void Accept(USocket* remoteUser) override;
    void Shutdown() override;
    void Send(const void* buf, size_t len) override;
    void Recv(void* buf, size_t len, bool recvPartial) override;
    void SetUser(USocket* user, bool* accepted, char** address, char** serverName) override;

    // Called after the descriptor is registered (false, false), after every recv() into a lent
    // buffer and every accept() (true, false) and after every send() (false, true).
    virtual void SocketActivity(bool recv, bool send) {}
    virtual void OpenSocket();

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

    bool PeerIsOwnUser(int connection);
    bool DoAccept();
    bool ReceiveData();
    bool SendQueuedData();
    void Post(Event event);
    void FinalClose();

    IoMux* loop;
    IInstanceLog* log;
    UDSocketProvider* provider;
    USocket* user;
    socketState state;
    SocketSendQueue queue;
    byte* recvBuf;
    size_t recvLen;
    size_t recvd;
    bool recvPartial;
    unsigned pending;
    bool shutdownRequested;
    shutdownReason reason;
    bool server;
    int acceptedFd;
};
