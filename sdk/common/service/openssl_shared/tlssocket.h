#pragma once
// TLS over a TCP connection behind the ISocket interface: the socket is the user of an inner TCP
// socket and runs an SSL instance of the provider over memory buffers. Bytes from the inner
// socket go into the instance; what the instance produces is sent on the inner socket.
//
// Client: OFFLINE -(Connect, inner connected)-> HANDSHAKE -> HANDSHAKE_DONE -(last handshake
// bytes sent)-> ESTABLISHED -(Shutdown)-> CLOSING -> SHUTDOWN (inner closing) -> OFFLINE with
// SocketShutdown. Server: OFFLINE -(Bind)-> BIND_DONE -(Listen)-> LISTEN -(connection)->
// NEED_ACCAEPT; each accepted socket runs the client sequence from HANDSHAKE on, as server.
// Failures go through FAILED (reason 10) or ALPN_REJECTED (reason 12).
#include <deque>

#include "sdk/common/loop/io_exec.h"
#include "sdk/common/socket/socket.h"

class ISSLInstance;
class TLSSocketProvider;

enum TLSSocketState {
    TLS_SOCKET_OFFLINE = 0,
    TLS_SOCKET_HANDSHAKE = 1,
    TLS_SOCKET_ESTABLISHED = 2,
    TLS_SOCKET_BIND_DONE = 4,
    TLS_SOCKET_LISTEN = 5,
    TLS_SOCKET_NEED_ACCAEPT = 6,
    TLS_SOCKET_FAILED = 7,
    TLS_SOCKET_HANDSHAKE_DONE = 8,   // handshake finished, its last bytes not yet sent
    TLS_SOCKET_ALPN_REJECTED = 9,
    TLS_SOCKET_CLOSING = 10,         // close notification produced
    TLS_SOCKET_SHUTDOWN = 11,        // inner socket being shut down
};

class TLSSocket : public ISocket, public USocket, public UIoExec {
public:
    // A tcpSocket marks an upgrade of that connection.
    TLSSocket(IoMux* loop, USocket* user, ISocketContext* context, IInstanceLog* log, TLSSocketProvider* provider,
              ISocket* tcpSocket);
    ~TLSSocket() override;

    void Connect(const char* address, const char* serverName) override;
    void Bind(const char* localAddr, u16 localPort) override;
    void Bind(const char* localAddr, u16 localPort, bool reuseAddr) override;
    void GetLocalAddress(char* buf, unsigned size, u16* port) override;
    void Listen() override;
    void Accept(USocket* remoteUser) override;
    void Shutdown() override;
    void Send(const void* buf, size_t len) override;
    void Recv(void* buf, size_t len, bool recvPartial) override;
    void SetUser(USocket* user, bool* accepted, char** address, char** serverName) override;

    // The inner socket's callbacks.
    void SocketConnectComplete(ISocket* socket) override;
    void SocketBindResult(ISocket* socket, const char* localAddr, u16 localPort) override;
    void SocketListenResult(ISocket* socket, const char* remoteAddr, u16 remotePort) override;
    void SocketAcceptComplete(ISocket* socket) override;
    void SocketShutdown(ISocket* socket, shutdownReason reason) override;
    void SocketSendResult(ISocket* socket) override;
    void SocketRecvResult(ISocket* socket, void* buf, size_t len) override;
    void SocketRecvCanceled(ISocket* socket, void* buf) override;

    void IoExec(void* data) override;

    // For the provider.
    void SetTcpSocket(ISocket* socket) { tcpSocket = socket; }
    // Upgrade: becomes the user of the TCP socket and starts the handshake from a posted event.
    void TakeOver();

private:
    enum Event {
        EVENT_READ = 1,
        EVENT_CLOSE = 2,
        EVENT_RECV_ZERO = 3,
        EVENT_UPGRADE = 4,
    };
    struct Plaintext {
        u64 length;
        byte* data;
    };

    void Post(Event event);
    void StartHandshake(bool asServer);
    void HandshakeStep();
    void CloseIfRequested();
    void Established();
    void SendSSLData();
    void SSLSend(const void* data, size_t len);
    bool ReadSSLData();
    bool DataWaiting();
    void ArmInnerRecv();
    void FinalClose();
    void Fail();
    void SendQueued();
    void GiveBackBuffer(bool canceled);

    IoMux* loop;
    IInstanceLog* log;
    TLSSocketProvider* provider;
    USocket* user;
    ISocket* tcpSocket;
    ISocketContext* context;
    ISSLInstance* ssl;
    TLSSocketState state;
    unsigned outstanding;
    unsigned pending;
    bool closing;
    shutdownReason reason;
    bool server;
    bool accepted;
    char* address;
    char* serverName;
    std::deque<Plaintext> plaintext;
    byte* outBuf;
    size_t outSize;
    byte inBuf[4096];
    byte* recvBuf;
    size_t recvLen;
    size_t received;
    bool recvPartial;
    bool innerArmed;
    bool upgraded;
};
