#pragma once
// The log lines of the sockets: "<kind>(%08x,%08x)::<operation>", naming the socket and its user.
#include <cstdarg>

#include "sdk/common/base/types.h"
#include "sdk/common/socket/socket.h"

class IInstanceLog;

// A line of a kind's own shape. With after set: before, "(%08x,%08x)" with the socket and its
// user, then after with the formats of the arguments; otherwise before alone is the format.
struct SocketLine {
    const char* before;
    const char* after;
};

struct SocketLogger {
    IInstanceLog* log;
    u64 flag;
    const char* kind;
    const void* socket;
    const void* user;

    // Through the instance log, when its mask has flag.
    void Op(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));
    // Through the global log, whatever the instance's mask.
    void DebugOp(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));
    // Through the instance log, when its mask has flag.
    void Line(const SocketLine* line, ...) const;

private:
    // to null: the global log.
    void EmitOp(IInstanceLog* to, const char* fmt, va_list args) const;
};

// The final close gives a lent receive buffer back through SocketRecvCanceled. The socket lets go
// of it first, so that the user may lend another in the callback.
template <class Buffer> void SocketCancelRecv(const SocketLogger& l, USocket* user, ISocket* socket, Buffer*& lent)
{
    if (!lent) return;
    void* buf = lent;
    lent = nullptr;
    l.Op("SocketRecvCanceled");
    user->SocketRecvCanceled(socket, buf);
}
