#pragma once
// The asynchronous socket of an event loop: ISocket (operations), USocket (callbacks of its
// owner), ISocketProvider (the factory of one socket kind) and ISocketContext (per-kind options).
// Operations return nothing; every outcome arrives as a USocket callback, from the socket's own
// posted event. Everything runs on the thread of the socket's event loop.
//
// Addresses: IPv4 "a.b.c.d:port"; IPv6 "[addr]:port" (brackets optional); Unix-domain a path of
// 1 to 103 bytes. Datagram peers are 16 bytes in network order, IPv4 in the IPv4-mapped form.
// Ports are in host order everywhere.
#include <cstddef>

#include "sdk/common/base/types.h"

class IoMux;
class IInstanceLog;
class ISocket;
class ISocketContext;

// The code of USocket::SocketShutdown.
enum shutdownReason : unsigned {
    SOCKET_SHUTDOWN_NORMAL = 0,
    SOCKET_SHUTDOWN_CLOSED_BY_PEER = 1,
    SOCKET_SHUTDOWN_SOCKET_ERROR = 2,
    SOCKET_SHUTDOWN_INVALID_ADDRESS = 3,
    SOCKET_SHUTDOWN_OPEN_FAILED = 4,
    SOCKET_SHUTDOWN_CONNECT_FAILED = 5,
    SOCKET_SHUTDOWN_CONNECTION_REFUSED = 6,
    SOCKET_SHUTDOWN_BIND_FAILED = 7,
    SOCKET_SHUTDOWN_LISTEN_FAILED = 8,
    SOCKET_SHUTDOWN_ACCEPT_FAILED = 9,
    SOCKET_SHUTDOWN_TLS_FAILED = 10,
    SOCKET_SHUTDOWN_ADDRESS_IN_USE = 11,
    SOCKET_SHUTDOWN_ALPN_REJECTED = 12,
};

// Unix-domain paths hold at most this many bytes (the path field has room for one more, the NUL).
constexpr unsigned socketMaxPathLength = 103;

class USocket {
public:
    virtual void SocketConnectComplete(ISocket* socket) {}
    virtual void SocketBindResult(ISocket* socket, const char* localAddr, u16 localPort) {}
    virtual void SocketListenResult(ISocket* socket, const char* remoteAddr, u16 remotePort) {}
    // socket is the new connected socket.
    virtual void SocketAcceptComplete(ISocket* socket) {}
    // The last callback of a socket; the owner may delete it from here on.
    virtual void SocketShutdown(ISocket* socket, shutdownReason reason) = 0;
    virtual void SocketSendResult(ISocket* socket) {}
    virtual void SocketRecvResult(ISocket* socket, void* buf, size_t len) {}
    virtual void SocketRecvFromResult(ISocket* socket, void* buf, size_t len, const byte* addr, u16 port) {}
    // A lent buffer comes back unused.
    virtual void SocketRecvCanceled(ISocket* socket, void* buf) = 0;
    virtual void SocketUpgradeToTLSComplete(ISocket* socket) {}
    // The ALPN protocol the TLS server selected ("" when none); false rejects the connection.
    virtual bool SocketCheckALPNProtocol(ISocket* socket, const char* protocol) { return true; }

protected:
    ~USocket() = default;
};

class ISocket {
public:
    virtual ~ISocket() {}
    // serverName: TCP and TLS keep it (SNI, session cache); the others only log it.
    virtual void Connect(const char* address, const char* serverName) = 0;
    // A null localAddr is the any address; a port in the text overrides localPort.
    virtual void Bind(const char* localAddr, u16 localPort) = 0;
    // TCP and TLS only: SO_REUSEADDR and SO_REUSEPORT set to reuseAddr.
    virtual void Bind(const char* localAddr, u16 localPort, bool reuseAddr) {}
    // Synchronous. Copies nothing and sets port 0 when the text does not fit in size.
    virtual void GetLocalAddress(char* buf, unsigned size, u16* port) {}
    virtual void Listen() = 0;
    // Answers the last SocketListenResult; null rejects the connection.
    virtual void Accept(USocket* remoteUser) = 0;
    // Ends with exactly one SocketShutdown; repeated calls add nothing.
    virtual void Shutdown() = 0;
    // buf may be reused on return; one SocketSendResult per Send.
    virtual void Send(const void* buf, size_t len) = 0;
    virtual void SendTo(const void* buf, size_t len, const byte* addr, u16 port) {}
    // Lends one buffer until SocketRecvResult, SocketRecvFromResult or SocketRecvCanceled.
    virtual void Recv(void* buf, size_t len, bool recvPartial) = 0;
    // 1: traffic class 136, 2: 184.
    virtual void SetQoS(int cls) {}
    // Each non-null output gets the socket's value; the texts stay owned by the socket.
    virtual void SetUser(USocket* user, bool* accepted, char** address, char** serverName) = 0;
};

class ISocketContext {
public:
    virtual ~ISocketContext() {}
    virtual void SetDTLS(bool useSrtp) {}
    virtual void SetServerCertificate(const byte* pem, size_t len, const char* hostName) {}
    virtual void SetClientCertificate(const byte* pem, size_t len, const char* hostName) {}
    virtual byte* GetCertificateFingerprint(size_t* len) { return nullptr; }
    virtual void DisableDefaultCertificate() {}
    virtual void SetALPNProcotols(const char** protocols) {}
};

class ISSLSocketContext : public ISocketContext {
public:
    virtual bool IsDTLS() = 0;
};

class ISocketProvider {
public:
    virtual ~ISocketProvider() {}
    // Owned by the caller.
    virtual ISocketContext* CreateSocketContext(IInstanceLog* log) = 0;
    // Owned by the caller, deleted only after its SocketShutdown.
    virtual ISocket* CreateSocket(IoMux* iomux, USocket* user, IInstanceLog* log, bool useIPv6,
                                  ISocketContext* context) = 0;
    // TLS providers only.
    virtual ISocket* UpgradeToTLSSocket(ISocket* fromTCPSocket, IoMux* iomux, USocket* user, IInstanceLog* log,
                                        ISocketContext* context);
};
