#include "sdk/common/log/trace_capture.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/documents/documents_dir.h"
#include "platform/log/platform_log.h"
#include "sdk/common/base/build_number.h"

namespace {

// The pass that saves the log, the main thread's flushes and its final stop, and a crash handler
// all come here: one at a time. The lock is a flag so that a signal handler can try it without
// waiting (a thread that crashed while holding it must not wait for itself).
std::atomic<bool> busy{false};

class CaptureLock {
public:
    explicit CaptureLock(bool wait)
    {
        if (!wait) {
            held = !busy.exchange(true, std::memory_order_acquire);
            return;
        }
        while (busy.exchange(true, std::memory_order_acquire)) busy.wait(true, std::memory_order_relaxed);
        held = true;
    }
    ~CaptureLock()
    {
        if (!held) return;
        busy.store(false, std::memory_order_release);
        busy.notify_all();
    }
    CaptureLock(const CaptureLock&) = delete;
    CaptureLock& operator=(const CaptureLock&) = delete;
    bool held = false;
};

const u64 defaultRotateSize = 1000000;
const int rotatedFiles = 4;
const int pipeBytes = 1 << 20;

int earlierStderr = -1;
int pipeRead = -1;
int pipeWrite = -1;
int traceFile = -1;
u64 nextMessageId = 0;
i64 lastSeconds = -1;
// "\nMM-DD hh:mm:ss.mmm " in front of every line copied from the system log.
char linePrefix[20];
u64 rotateSize = defaultRotateSize;

// number -1 is the current file, 0..3 the rotated ones.
std::string TracePath(int number)
{
    char name[32];
    if (number < 0) snprintf(name, sizeof(name), "%s%s", "trace", ".txt");
    else snprintf(name, sizeof(name), "%s%d%s", "trace", number, ".txt");
    return DocumentsDirectory() + "/" + name;
}

// Failed writes are ignored: there is nowhere left to report them.
void WriteAll(int fd, const char* data, size_t len)
{
    while (len > 0) {
        ssize_t n = write(fd, data, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        len -= (size_t)n;
    }
}

void WriteText(int fd, const char* text)
{
    WriteAll(fd, text, strlen(text));
}

// The current trace file, for this user's eyes only: never through a link, never a file that
// someone else made or can read, never in a directory that is not private.
int OpenTraceFile()
{
    if (!DocumentsDirectoryIsPrivate()) return -1;
    int fd = open(TracePath(-1).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077)) {
        close(fd);
        return -1;
    }
    return fd;
}

void CloseTraceFile()
{
    if (traceFile < 0) return;
    WriteText(traceFile, "\n");
    close(traceFile);
    traceFile = -1;
}

void CloseFd(int& fd)
{
    if (fd >= 0) close(fd);
    fd = -1;
}

void SetNonBlocking(int fd)
{
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags < 0 ? O_NONBLOCK : flags | O_NONBLOCK);
}

// Only read and write: a crash handler drains the pipe too.
void DrainPipe(int file)
{
    char chunk[1024];
    for (;;) {
        ssize_t n = read(pipeRead, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        if (file >= 0) WriteAll(file, chunk, (size_t)n);
        if (earlierStderr >= 0) WriteAll(earlierStderr, chunk, (size_t)n);
    }
}

void SetLinePrefix(const PlatformLogMessage& m)
{
    if (m.seconds != lastSeconds) {
        time_t seconds = (time_t)m.seconds;
        struct tm local;
        localtime_r(&seconds, &local);
        char stamp[32];
        snprintf(stamp, sizeof(stamp), "\n%02d-%02d %02d:%02d:%02d", local.tm_mon + 1, local.tm_mday, local.tm_hour,
                 local.tm_min, local.tm_sec);
        memcpy(linePrefix, stamp, 15);
        linePrefix[15] = '.';
        lastSeconds = m.seconds;
    }
    int ms = m.nanoseconds / 1000000;
    linePrefix[16] = (char)('0' + ms / 100);
    linePrefix[17] = (char)('0' + ms / 10 % 10);
    linePrefix[18] = (char)('0' + ms % 10);
    linePrefix[19] = ' ';
}

// Without the pipe nothing reaches us through standard error: take the lines from the system log.
void CopySystemLog()
{
    std::vector<PlatformLogMessage> messages = PlatformLogRead(nextMessageId);
    if (messages.empty()) return;
    if (messages.front().id != nextMessageId) {
        char gap[96];
        snprintf(gap, sizeof(gap), "\n--------- missing sequence %llu-%llu\n", (unsigned long long)nextMessageId,
                 (unsigned long long)messages.front().id);
        WriteText(traceFile, gap);
    }
    for (const PlatformLogMessage& m : messages) {
        SetLinePrefix(m);
        WriteAll(traceFile, linePrefix, sizeof(linePrefix));
        WriteAll(traceFile, m.text.data(), m.text.size());
    }
    nextMessageId = messages.back().id + 1;
}

// A sanitizer report ends the process before any flush: it would die with the pipe. Each
// runtime copy in the process (GCC links the address and the undefined-behaviour runtimes as two
// libraries, each with its own death callback) gets a callback that moves what the pipe holds,
// the report with it, to the trace file and the earlier standard error. The runtimes keep
// writing to standard error: given a descriptor of ours, one of them closes it while it starts.
struct RuntimeCopies {
    const char* symbol;
    void* found[8];
    int count;

    void Add(void* f)
    {
        if (!f || count == 8) return;
        for (int i = 0; i < count; i++)
            if (found[i] == f) return;
        found[count++] = f;
    }
};

void Flush();

// The dying thread may be the one inside a capture call: then the pipe stays as it is.
void FlushBeforeDeath()
{
    CaptureLock lock(false);
    if (lock.held && pipeRead >= 0) Flush();
}

void SetDeathCallbackOfEveryRuntime()
{
    const char* symbol = "__sanitizer_set_death_callback";
    RuntimeCopies copies = {symbol, {}, 0};
    copies.Add(dlsym(RTLD_DEFAULT, symbol));
    dl_iterate_phdr(
        [](struct dl_phdr_info* info, size_t, void* data) {
            auto copies = static_cast<RuntimeCopies*>(data);
            if (!info->dlpi_name || !*info->dlpi_name) return 0;
            // Only libraries already loaded; a handle searches its own library first.
            void* lib = dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD);
            if (!lib) return 0;
            copies->Add(dlsym(lib, copies->symbol));
            dlclose(lib);
            return 0;
        },
        &copies);
    for (int i = 0; i < copies.count; i++) reinterpret_cast<void (*)(void (*)())>(copies.found[i])(FlushBeforeDeath);
}

void RotateWhenFull()
{
    off_t size = lseek(traceFile, 0, SEEK_END);
    if (size < 0 || (u64)size < rotateSize) return;
    close(traceFile);
    traceFile = -1;
    unlink(TracePath(rotatedFiles - 1).c_str());
    for (int i = rotatedFiles - 1; i > 0; i--) rename(TracePath(i - 1).c_str(), TracePath(i).c_str());
    rename(TracePath(-1).c_str(), TracePath(0).c_str());
}

}

void trace_capture_start()
{
    CaptureLock lock(true);
    if (pipeRead >= 0) return;
    // Without a copy of the earlier standard error it could never be given back.
    if (earlierStderr < 0) earlierStderr = dup(STDERR_FILENO);
    if (earlierStderr < 0) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    // Writers must never block on a full pipe when nobody drains it.
    SetNonBlocking(fds[0]);
    SetNonBlocking(fds[1]);
    // Lines written between two flushes are lost once the pipe is full: hold up to 1 MiB (the
    // system may allow less; the default is 64 KiB).
    fcntl(fds[1], F_SETPIPE_SZ, pipeBytes);
    pipeRead = fds[0];
    pipeWrite = fds[1];
    dup2(pipeWrite, STDERR_FILENO);
    static bool deathCallbackSet = false;
    if (!deathCallbackSet) SetDeathCallbackOfEveryRuntime();
    deathCallbackSet = true;
}

namespace {

void Flush()
{
    if (traceFile < 0) {
        traceFile = OpenTraceFile();
        if (traceFile < 0) return;
        char header[128];
        snprintf(header, sizeof(header), "\n--------- version %s%s", HUBLIO_BUILD_NUMBER, pipeRead >= 0 ? "\n" : "");
        WriteText(traceFile, header);
    }
    if (pipeRead >= 0) DrainPipe(traceFile);
    else CopySystemLog();
    RotateWhenFull();
}

}  // namespace

void trace_capture_flush()
{
    CaptureLock lock(true);
    Flush();
}

void trace_capture_crash_flush()
{
    CaptureLock lock(false);
    if (!lock.held || pipeRead < 0) return;
    DrainPipe(traceFile);
    if (earlierStderr >= 0) dup2(earlierStderr, STDERR_FILENO);
}

void trace_capture_stop()
{
    CaptureLock lock(true);
    CloseTraceFile();
    if (earlierStderr >= 0) {
        dup2(earlierStderr, STDERR_FILENO);
        CloseFd(earlierStderr);
    }
    CloseFd(pipeRead);
    CloseFd(pipeWrite);
}

void trace_files_clear()
{
    CaptureLock lock(true);
    CloseTraceFile();
    unlink(TracePath(-1).c_str());
    for (int i = 0; i < rotatedFiles; i++) unlink(TracePath(i).c_str());
}

void trace_capture_set_rotate_size(u64 bytes)
{
    CaptureLock lock(true);
    rotateSize = bytes;
}
