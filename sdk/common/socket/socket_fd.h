#pragma once
// Descriptor steps shared by the UDP, TCP and Unix-domain sockets.
#include <cstddef>
#include <cstdint>
#include <sys/types.h>

#include "sdk/common/base/types.h"

class IoMux;
class UIoContext;

// The 32-bit identity that socket log lines print as "(%08x,%08x)".
inline u32 SocketLogId(const void* p)
{
    return (u32)(uintptr_t)p;
}

// A line to the global logger whatever the instance's log mask.
void SocketDebugPrintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

enum SocketNonBlockingStep { SOCKET_NONBLOCKING_OK, SOCKET_NONBLOCKING_GETFL_FAILED, SOCKET_NONBLOCKING_SETFL_FAILED };
// FIONBIO, then O_NONBLOCK added to the status flags.
SocketNonBlockingStep SocketSetNonBlocking(int fd);
// Blocks SIGPIPE in the calling thread; false (errno set) on failure.
bool SocketBlockSigpipe();

// send() that never raises SIGPIPE: this platform has no per-socket option for it.
ssize_t SocketSend(int fd, const void* buf, size_t len);
// One byte peeked: 1 when data waits, 0 at end of stream, -1 (errno) otherwise.
ssize_t SocketPeek(int fd);

// shutdown() both directions, then closes the descriptor through the loop (or directly when it
// was never registered); the context holds -1 afterwards.
void SocketCloseDescriptor(IoMux* loop, UIoContext* ctx);

class IInstanceLog;
// Hex dump of data sent or received, when the instance's log mask has flag.
void SocketHexDump(IInstanceLog* log, u64 flag, const void* data, size_t len);
