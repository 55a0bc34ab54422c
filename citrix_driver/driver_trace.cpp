#include "citrix_driver/driver_trace.h"

#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {
std::mutex traceMutex;
FILE* traceFile;
}  // namespace

bool DriverTraceOpen(const char* path)
{
    // Another user may have planted a link at a predictable path (the /tmp fallback).
    int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // Nor into a file of another user that was there first: checked before anything is cut.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || ftruncate(fd, 0) != 0) {
        close(fd);
        return false;
    }
    FILE* f = fdopen(fd, "w+");
    if (!f) {
        close(fd);
        return false;
    }
    std::lock_guard<std::mutex> g(traceMutex);
    if (traceFile) fclose(traceFile);
    traceFile = f;
    return true;
}

void DriverTraceClose()
{
    std::lock_guard<std::mutex> g(traceMutex);
    if (traceFile) fclose(traceFile);
    traceFile = nullptr;
}

bool DriverTraceIsOpen()
{
    std::lock_guard<std::mutex> g(traceMutex);
    return traceFile != nullptr;
}

void DriverTrace(const char* fmt, ...)
{
    std::lock_guard<std::mutex> g(traceMutex);
    if (!traceFile) return;
    va_list ap;
    va_start(ap, fmt);
    vfprintf(traceFile, fmt, ap);
    va_end(ap);
    fflush(traceFile);
}
