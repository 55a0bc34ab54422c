#pragma once
// Address texts and socket addresses of the IP sockets (UDP, TCP).
#include <netinet/in.h>
#include <sys/socket.h>

#include "sdk/common/base/types.h"

// The address part of a Connect or Bind text is worked on in a buffer of this size.
constexpr unsigned socketAddressTextSize = 128;

struct SocketAddressText {
    char host[socketAddressTextSize];
    u16 port;      // the port of the text, or the default given
    bool hasPort;  // the text carried a port
};

// "host[:port]", cut at the first ':'. False when the host part does not fit the buffer or the
// port is not a decimal number up to 65535; such texts are invalid addresses.
bool SocketSplitIPv4(const char* text, u16 defaultPort, SocketAddressText* out);
// "[host]:port", "[host]" or "host": the host between '[' and ']' (from the start without '[',
// to the end without ']'); a ':' right after ']' introduces the port.
bool SocketSplitIPv6(const char* text, u16 defaultPort, SocketAddressText* out);

// Zeroes sa and fills family, address and port; false when host does not parse in the family.
bool SocketMakeAddress(bool ipv6, const char* host, u16 port, sockaddr_storage* sa);
// The any address of the family with port.
void SocketMakeAnyAddress(bool ipv6, u16 port, sockaddr_storage* sa);
socklen_t SocketAddressLength(bool ipv6);

// Numeric text without brackets and the port; false (text empty, port 0) when it cannot be
// formed or does not fit in size.
bool SocketAddressToText(const sockaddr_storage* sa, char* buf, unsigned size, u16* port);
// getsockname into sa; false (sa unchanged) on failure.
bool SocketBoundAddress(int fd, sockaddr_storage* sa);
// getsockname as numeric text and port; false (nothing copied, port 0) on failure.
bool SocketLocalAddressText(int fd, char* buf, unsigned size, u16* port);

// The 16-byte form (IPv4 as IPv4-mapped) and the port of an address.
void SocketAddressTo16(const sockaddr_storage* sa, byte* addr, u16* port);
// A destination of the family from the 16-byte form: an IPv4 socket takes bytes 12 to 15.
void SocketAddressFrom16(bool ipv6, const byte* addr, u16 port, sockaddr_storage* sa);
