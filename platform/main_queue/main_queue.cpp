#include "platform/main_queue/main_queue.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <mutex>

namespace {

std::mutex& Lock()
{
    static std::mutex m;
    return m;
}

std::deque<std::function<void()>>& Queue()
{
    static std::deque<std::function<void()>> q;
    return q;
}

int wakeFd = -1;  // under Lock()

void WakeLocked()
{
    if (wakeFd < 0) return;
    uint64_t one = 1;
    // A full counter still reads as readable: a failed write loses nothing.
    ssize_t n = write(wakeFd, &one, sizeof(one));
    (void)n;
}

}  // namespace

void PlatformMainQueueAsync(std::function<void()> call)
{
    std::lock_guard<std::mutex> g(Lock());
    Queue().push_back(std::move(call));
    WakeLocked();
}

size_t PlatformMainQueueDrain()
{
    {
        // Taken before the queue is looked at: a call enqueued from here on wakes again.
        std::lock_guard<std::mutex> g(Lock());
        uint64_t count;
        if (wakeFd >= 0) {
            ssize_t n = read(wakeFd, &count, sizeof(count));
            (void)n;
        }
    }
    size_t ran = 0;
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> g(Lock());
            if (Queue().empty()) return ran;
            call = std::move(Queue().front());
            Queue().pop_front();
        }
        call();
        ran++;
    }
}

size_t PlatformMainQueuePending()
{
    std::lock_guard<std::mutex> g(Lock());
    return Queue().size();
}

int PlatformMainQueueWakeFd()
{
    std::lock_guard<std::mutex> g(Lock());
    if (wakeFd < 0) {
        wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (wakeFd >= 0 && !Queue().empty()) WakeLocked();
    }
    return wakeFd;
}
