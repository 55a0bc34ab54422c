#include "sdk/common/socket/socket_log.h"

#include <cstdarg>
#include <cstdio>

#include "sdk/common/log/debug.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/socket/socket_fd.h"

namespace {

constexpr size_t formatSize = 512;

// The ids go into the format as text, so the caller's arguments stay as they are.
void Compose(char* out, const char* before, const void* socket, const void* user, const char* after)
{
    // A cut format could end inside a directive and read arguments that are not there.
    if (snprintf(out, formatSize, "%s(%08x,%08x)%s", before, SocketLogId(socket), SocketLogId(user), after) >= int(formatSize))
        snprintf(out, formatSize, "%s(%08x,%08x) (log line too long)", before, SocketLogId(socket), SocketLogId(user));
}

bool Enabled(IInstanceLog* log, u64 flag)
{
    return log && (log->logFlags & flag) && theDebug;
}

// log null: the global log.
void Emit(IInstanceLog* log, const char* format, va_list args)
{
    theDebug->InstanceVPrintf(log ? log->GetAppName() : nullptr, log ? log->GetAppDomain() : nullptr, format, args, 0);
}

}  // namespace

void SocketLogger::Op(const char* fmt, ...) const
{
    if (!Enabled(log, flag)) return;
    va_list args;
    va_start(args, fmt);
    EmitOp(log, fmt, args);
    va_end(args);
}

void SocketLogger::DebugOp(const char* fmt, ...) const
{
    if (!theDebug) return;
    va_list args;
    va_start(args, fmt);
    EmitOp(nullptr, fmt, args);
    va_end(args);
}

void SocketLogger::EmitOp(IInstanceLog* to, const char* fmt, va_list args) const
{
    char after[formatSize];
    snprintf(after, sizeof(after), "::%s", fmt);
    char format[formatSize];
    Compose(format, kind, socket, user, after);
    Emit(to, format, args);
}

void SocketLogger::Line(const SocketLine* line, ...) const
{
    if (!Enabled(log, flag)) return;
    char format[formatSize];
    if (line->after) Compose(format, line->before, socket, user, line->after);
    else snprintf(format, sizeof(format), "%s", line->before);
    va_list args;
    va_start(args, line);
    Emit(log, format, args);
    va_end(args);
}
