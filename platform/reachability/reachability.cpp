#include "platform/reachability/reachability.h"

#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/log/platform_log.h"
#include "platform/main_queue/main_queue.h"
#include "platform/reachability/reachability_testing.h"

namespace {

struct Network {
    std::mutex lock;
    NetworkStatus status = NetworkStatus::ReachableViaWiFi;
    std::set<IReachability*> started;
    std::map<const void*, std::function<void(IReachability*)>> observers;
};

Network& State()
{
    static Network n;
    return n;
}

// Delivered later on the main thread, to the monitor only when it is still started.
void PostChange(IReachability* monitor)
{
    PlatformMainQueueAsync([monitor] {
        std::vector<std::function<void(IReachability*)>> calls;
        {
            std::lock_guard<std::mutex> g(State().lock);
            if (!State().started.count(monitor)) return;
            for (auto& o : State().observers) calls.push_back(o.second);
        }
        for (auto& call : calls) call(monitor);
    });
}

class Monitor : public IReachability {
public:
    ~Monitor() override { StopNotifier(); }
    bool StartNotifier() override
    {
        std::lock_guard<std::mutex> g(State().lock);
        State().started.insert(this);
        return true;
    }
    void StopNotifier() override
    {
        std::lock_guard<std::mutex> g(State().lock);
        State().started.erase(this);
    }
    NetworkStatus CurrentReachabilityStatus() override
    {
        std::lock_guard<std::mutex> g(State().lock);
        return State().status;
    }
};

}  // namespace

std::unique_ptr<IReachability> ReachabilityForInternetConnection()
{
    return std::make_unique<Monitor>();
}

void ReachabilityAddObserver(const void* observer, std::function<void(IReachability* changed)> changed)
{
    std::lock_guard<std::mutex> g(State().lock);
    State().observers[observer] = std::move(changed);
}

void ReachabilityRemoveObserver(const void* observer)
{
    std::lock_guard<std::mutex> g(State().lock);
    State().observers.erase(observer);
}

void ReachabilitySetStatus(NetworkStatus status)
{
    PlatformLog("Network reachability %d", (int)status);
    std::set<IReachability*> started;
    {
        std::lock_guard<std::mutex> g(State().lock);
        State().status = status;
        started = State().started;
    }
    for (IReachability* m : started) PostChange(m);
}

int ReachabilityObservers()
{
    std::lock_guard<std::mutex> g(State().lock);
    return (int)State().observers.size();
}

int ReachabilityStartedMonitors()
{
    std::lock_guard<std::mutex> g(State().lock);
    return (int)State().started.size();
}

void ReachabilityReset()
{
    std::lock_guard<std::mutex> g(State().lock);
    State().status = NetworkStatus::ReachableViaWiFi;
    State().started.clear();
    State().observers.clear();
}
