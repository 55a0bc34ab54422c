#include "platform/main_queue/main_queue.h"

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

}  // namespace

void PlatformMainQueueAsync(std::function<void()> call)
{
    std::lock_guard<std::mutex> g(Lock());
    Queue().push_back(std::move(call));
}

size_t PlatformMainQueueDrain()
{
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
