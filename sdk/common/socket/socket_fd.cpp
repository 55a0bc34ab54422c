#include "sdk/common/socket/socket_fd.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <fcntl.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "sdk/common/log/debug.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux.h"

void SocketDebugPrintf(const char* fmt, ...)
{
    if (!theDebug) return;
    char line[512];
    va_list args;
    va_start(args, fmt);
    vsnprintf(line, sizeof(line), fmt, args);
    va_end(args);
    theDebug->Printf("%s", line);
}

SocketNonBlockingStep SocketSetNonBlocking(int fd)
{
    int on = 1;
    ioctl(fd, FIONBIO, &on);
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0) return SOCKET_NONBLOCKING_GETFL_FAILED;
    if (fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return SOCKET_NONBLOCKING_SETFL_FAILED;
    return SOCKET_NONBLOCKING_OK;
}

bool SocketBlockSigpipe()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    int err = pthread_sigmask(SIG_BLOCK, &set, nullptr);
    if (err) errno = err;
    return err == 0;
}

ssize_t SocketSend(int fd, const void* buf, size_t len)
{
    return send(fd, buf, len, MSG_NOSIGNAL);
}

ssize_t SocketPeek(int fd)
{
    char c;
    return recv(fd, &c, 1, MSG_PEEK);
}

void SocketCloseDescriptor(IoMux* loop, UIoContext* ctx)
{
    if (ctx->fd < 0) return;
    shutdown(ctx->fd, SHUT_RDWR);
    if (ctx->registered) {
        loop->FDClose(ctx);
    }
    else {
        close(ctx->fd);
    }
    ctx->fd = -1;
}

void SocketHexDump(IInstanceLog* log, u64 flag, const void* data, size_t len)
{
    if (!log || !(log->logFlags & flag) || !theDebug) return;
    theDebug->InstanceHexDump(log->GetAppName(), log->GetAppDomain(), data, len);
}
