#pragma once
// TLS over a TCP connection behind the ISocket interface: the socket is the user of an inner TCP
// socket and runs an SSL instance of the provider over memory buffers. Bytes from the inner
// socket go into the instance; what the instance produces is sent on the inner socket. The
// socket's close (asked for, waiting for the inner socket's end and the posted results,
// reported) runs in PostedCalls.
#include <deque>

#include "sdk/common/loop/posted_calls.h"
#include "sdk/common/socket/socket.h"
#include "sdk/common/state/state_machine.h"

class ISSLInstance;
class TLSSocketProvider;

// Client: Offline -(inner connected)-> Handshake -> HandshakeDone -(its last bytes sent)->
// Established -(Shutdown)-> Closing -(inner socket ended)-> Offline. Server: Offline -(Bind)->
// Binding -> BindDone -(Listen)-> Listen -(connection)-> NeedAccept -(Accept)-> Listen; each
// accepted socket runs the client sequence from Handshake on, as server. Failures go through
// Failed (reason 10) or AlpnRejected (reason 12).
enum class TLSSocketState {
    Offline,
    Binding,  // Bind passed to the inner socket, its result not in yet
    BindDone,
    Listen,
    NeedAccept,
    Handshake,
    HandshakeDone,  // handshake finished, its last bytes not yet sent
    Established,
    Closing,  // close notification produced
    Failed,
    AlpnRejected,
    Count,
};

constexpr StateTable<TLSSocketState> tlsSocketStates = {
    {TLSSocketState::Offline,
     "Offline",
     {TLSSocketState::Binding, TLSSocketState::Listen, TLSSocketState::Handshake}},
    {TLSSocketState::Binding,
     "Binding",
     {TLSSocketState::BindDone, TLSSocketState::Listen, TLSSocketState::Offline}},
    {TLSSocketState::BindDone, "BindDone", {TLSSocketState::Listen, TLSSocketState::Offline}},
    {TLSSocketState::Listen, "Listen", {TLSSocketState::NeedAccept, TLSSocketState::Offline}},
    {TLSSocketState::NeedAccept, "NeedAccept", {TLSSocketState::Listen, TLSSocketState::Offline}},
    {TLSSocketState::Handshake,
     "Handshake",
     {TLSSocketState::HandshakeDone, TLSSocketState::Failed, TLSSocketState::Offline}},
    {TLSSocketState::HandshakeDone,
     "HandshakeDone",
     {TLSSocketState::Established, TLSSocketState::Closing, TLSSocketState::Failed, TLSSocketState::Offline}},
    {TLSSocketState::Established,
     "Established",
     {TLSSocketState::Closing, TLSSocketState::Failed, TLSSocketState::AlpnRejected, TLSSocketState::Offline}},
    {TLSSocketState::Closing, "Closing", {TLSSocketState::Failed, TLSSocketState::Offline}},
    {TLSSocketState::Failed, "Failed", {TLSSocketState::Offline}},
    {TLSSocketState::AlpnRejected, "AlpnRejected", {TLSSocketState::Failed, TLSSocketState::Offline}},
};

class TLSSocket : public ISocket, public USocket, public UPostedCalls {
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

    void PostedCall(unsigned event) override;
    bool CloseReady() override;
    void AnswerOperations() override;
    void FinalClose() override;

    // For the provider.
    void SetTcpSocket(ISocket* socket) { tcpSocket = socket; }
    // Upgrade: becomes the user of the TCP socket and starts the handshake from a posted event.
    void TakeOver();

private:
    enum Event {
        EVENT_READ = 1,
        EVENT_RECV_ZERO = 3,
        EVENT_UPGRADE = 4,
        EVENT_SEND_RESULT = 5,
    };
    struct Plaintext {
        u64 length;
        byte* data;
    };

    void Post(Event event) { posts.Post(event); }
    StateLog States() const;
    bool Server() const;
    void StartHandshake(bool asServer);
    void HandshakeStep();
    void CloseIfRequested();
    void Established();
    void SendSSLData();
    void SSLSend(const void* data, size_t len);
    bool ReadSSLData();
    bool DataWaiting();
    void ArmInnerRecv();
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
    PostedCalls posts;
    StateMachine<TLSSocketState> state;
    unsigned outstanding;  // inner sends without their result yet
    unsigned sendsOwed;    // Sends queued or on their way, without their result yet
    shutdownReason reason;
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
