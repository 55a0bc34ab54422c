#pragma once
// The non-blocking datagram socket of the socket family, IPv4 or IPv6: bind (also to multicast
// groups), connect (fixes the peer without sending), send, one datagram per lent buffer.
#include <netinet/in.h>
#include <sys/socket.h>

#include "sdk/common/log/log_flags.h"
#include "sdk/common/loop/io_context.h"
#include "sdk/common/loop/posted_calls.h"
#include "sdk/common/socket/socket.h"
#include "sdk/common/socket/socket_log.h"
#include "sdk/common/socket/socket_state.h"

class UDPSocketProvider;

class UDPSocket : public ISocket, public UIoContext, public UPostedCalls {
public:
    UDPSocket(IoMux* loop, USocket* user, IInstanceLog* log, UDPSocketProvider* provider);
    ~UDPSocket() override;

    using ISocket::Bind;
    void Connect(const char* address, const char* serverName) override;
    void Bind(const char* localAddr, u16 localPort) override;
    void GetLocalAddress(char* buf, unsigned size, u16* port) override;
    void Listen() override {}
    void Accept(USocket* remoteUser) override {}
    void Shutdown() override;
    void Send(const void* buf, size_t len) override;
    void SendTo(const void* buf, size_t len, const byte* addr, u16 port) override;
    void Recv(void* buf, size_t len, bool recvPartial) override;
    void SetQoS(int cls) override;
    void SetUser(USocket* user, bool* accepted, char** address, char** serverName) override;

    virtual void SocketBindResult(const char* localAddr, u16 localPort);
    virtual void SocketShutdown(shutdownReason reason);
    virtual void OpenSocket(bool useIPv6);

    void IoContextNotify(bool readable, bool writable) override;
    void PostedCall(unsigned event) override;
    void FinalClose() override;

protected:
    enum Event { EVENT_CONNECT_COMPLETE = 1, EVENT_BIND_RESULT, EVENT_SEND_RESULT = 4, EVENT_RECEIVE };

    bool IsMulticast(const char* text);
    // Binds in the socket's family, joining the group of a multicast address.
    bool BindAddress(const char* localAddr, u16 localPort);
    bool JoinGroup(const char* group, const char* method);
    // socket() and its options, the state left alone; false when socket() failed.
    bool OpenDescriptor();
    // The descriptor asks the loop for one readable report at a time, and only while a buffer
    // is lent: a datagram waiting for Recv lets the loop sleep.
    void RegisterDescriptor();
    void ReceiveData();
    void SendDatagram(const void* buf, size_t len, const sockaddr_storage* to, const char* method);
    void Post(Event event) { posts.Post(event); }
    SocketLogger Logger() const { return {log, logFlag, "UDPSocket", this, user}; }
    StateLog States() const { return {"UDPSocket", this, log, logFlag}; }

    static constexpr u64 logFlag = LOG_FLAG_UDP;

    bool useIPv6;
    IoMux* loop;
    USocket* user;
    IInstanceLog* log;
    UDPSocketProvider* provider;
    PostedCalls posts;
    StateMachine<SocketState> state;
    sockaddr_storage remoteAddr;
    sockaddr_storage localAddr;
    void* recvBuf;
    size_t recvSize;
    bool multicast;
    ip_mreq mreq;
    ipv6_mreq mreq6;
    shutdownReason reason;
};
