#include "client/ios/ios_async/signal_pipe.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/log/platform_log.h"
#include "sdk/common/base/types.h"

namespace {

std::atomic<int> readFd{-1};
std::atomic<int> writeFd{-1};
std::atomic<bool> readerOn{false};
alignas(64) std::atomic<bool> wakePending{false};

void Unblock(int fd)
{
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0) {
        PlatformLog("Main cannot fcntl(F_GETFL)");
        flags = 0;
    }
    if (fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) PlatformLog("Main cannot fcntl(F_SETFL)");
}

}  // namespace

bool MainSignalPipeOpen()
{
    if (readFd.load() >= 0) return true;
    int fds[2];
    if (pipe(fds) != 0) {
        PlatformLog("Main cannot create signal pipe");
        return false;
    }
    Unblock(fds[0]);
    Unblock(fds[1]);
    wakePending.store(false);
    readFd.store(fds[0]);
    writeFd.store(fds[1]);
    readerOn.store(true);
    return true;
}

int MainSignalPipeReadFd()
{
    return readFd.load();
}

void MainSignalPipeReaderGone()
{
    readerOn.store(false);
}

void MainSignalPipeClose()
{
    readerOn.store(false);
    int r = readFd.exchange(-1);
    int w = writeFd.exchange(-1);
    if (r >= 0) close(r);
    if (w >= 0) close(w);
}

void MainThreadWake()
{
    if (!readerOn.load()) return;
    // A plain load first keeps a burst of posts from writing the core's cache line each time.
    if (wakePending.load() || wakePending.exchange(true)) return;
    int fd = writeFd.load();
    if (fd < 0) return;
    byte zero = 0;
    // A full pipe already holds a wake byte.
    if (write(fd, &zero, 1) < 0 && errno != EAGAIN) PlatformLog("Main wake failed: %s", strerror(errno));
}

void MainSignalPipeTaken()
{
    wakePending.store(false);
}
