#pragma once
// Connect and bind steps of the IP sockets (UDP, TCP) in the socket's family, logged as
// ConnectIPv4/ConnectIPv6 and BindIPv4/BindIPv6 lines.
#include <sys/socket.h>

#include "sdk/common/socket/socket.h"
#include "sdk/common/socket/socket_address.h"

struct SocketLogger;

// connect() of fd to a Connect text ("a.b.c.d:port", "[addr]:port"); remote holds the peer
// (zeroed when the text is not valid). SOCKET_SHUTDOWN_NORMAL when the connection is up or on
// its way, otherwise SOCKET_SHUTDOWN_INVALID_ADDRESS (also port 0 when portRequired) or
// SOCKET_SHUTDOWN_CONNECT_FAILED, each logged.
shutdownReason SocketConnectIP(const SocketLogger& l, int fd, bool ipv6, const char* text, bool portRequired,
                               sockaddr_storage* remote);

// A Bind text: host (null for a null text, the any address) and port, which a port in the text
// replaces. False for a text that does not split: logged "... is not a valid ... address", errno
// cleared.
bool SocketSplitBindText(const SocketLogger& l, bool ipv6, const char* text, SocketAddressText* parts, u16* port,
                         const char** host);

enum SocketBindStep { SOCKET_BIND_DONE, SOCKET_BIND_INVALID, SOCKET_BIND_FAILED };
// Binds fd to host (null: the any address) and port, kept in local. A host that does not parse
// is logged with the whole Bind text and errno cleared; a bind() failure is logged with errno kept.
SocketBindStep SocketBindIP(const SocketLogger& l, int fd, bool ipv6, const char* host, u16 port, const char* text,
                            sockaddr_storage* local);
