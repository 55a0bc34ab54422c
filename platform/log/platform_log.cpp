#include "platform/log/platform_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <sys/uio.h>
#include <unistd.h>

namespace {

struct Kept {
    std::mutex lock;
    std::deque<PlatformLogMessage> lines;
    uint64_t nextId = 0;
};

// Never destroyed: lines may still be written while static objects are torn down at exit.
Kept& TheKept()
{
    static Kept* kept = new Kept;
    return *kept;
}

void Keep(const char* text, size_t len)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    Kept& k = TheKept();
    std::lock_guard<std::mutex> guard(k.lock);
    if (k.lines.size() == platformLogKept) k.lines.pop_front();
    k.lines.push_back(PlatformLogMessage{k.nextId++, (int64_t)now.tv_sec, (int32_t)now.tv_nsec, std::string(text, len)});
}

}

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
    Keep(text, len);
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

std::vector<PlatformLogMessage> PlatformLogRead(uint64_t firstId)
{
    Kept& k = TheKept();
    std::lock_guard<std::mutex> guard(k.lock);
    std::vector<PlatformLogMessage> out;
    for (const PlatformLogMessage& m : k.lines) {
        if (m.id >= firstId) out.push_back(m);
    }
    return out;
}

uint64_t PlatformLogNextId()
{
    Kept& k = TheKept();
    std::lock_guard<std::mutex> guard(k.lock);
    return k.nextId;
}
