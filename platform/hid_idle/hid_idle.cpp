#include "platform/hid_idle/hid_idle.h"

#include <mutex>

#include "platform/hid_idle/hid_idle_testing.h"

namespace {

std::mutex lock;
std::optional<int64_t> idle = 0;

}  // namespace

bool HIDSystemIdleTime(int64_t* nanoseconds)
{
    std::lock_guard<std::mutex> g(lock);
    if (!idle) return false;
    *nanoseconds = *idle;
    return true;
}

void HIDSystemSetIdleTime(std::optional<int64_t> nanoseconds)
{
    std::lock_guard<std::mutex> g(lock);
    idle = nanoseconds;
}
