#include "platform/log/platform_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/uio.h>
#include <unistd.h>

void PlatformLogLine(const char* text, size_t len)
{
    // One writev per line: lines of different threads never interleave inside a line.
    struct iovec iov[2];
    iov[0].iov_base = const_cast<char*>(text);
    iov[0].iov_len = len;
    iov[1].iov_base = const_cast<char*>("\n");
    iov[1].iov_len = 1;
    ssize_t r;
    do {
        r = writev(STDERR_FILENO, iov, 2);
    } while (r < 0 && errno == EINTR);
}

void PlatformLogv(const char* fmt, va_list args)
{
    char small[1024];
    va_list copy;
    va_copy(copy, args);
    int n = vsnprintf(small, sizeof(small), fmt, copy);
    va_end(copy);
    if (n < 0) return;
    if ((size_t)n < sizeof(small)) {
        PlatformLogLine(small, (size_t)n);
        return;
    }
    char* big = (char*)malloc((size_t)n + 1);
    if (!big) {
        PlatformLogLine(small, sizeof(small) - 1);
        return;
    }
    vsnprintf(big, (size_t)n + 1, fmt, args);
    PlatformLogLine(big, (size_t)n);
    free(big);
}

void PlatformLog(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    PlatformLogv(fmt, args);
    va_end(args);
}
