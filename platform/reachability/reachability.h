#pragma once
// The reachability monitor of the internet connection. A started monitor posts the change
// notification whenever the status changes; observers of the notification hear it on the main
// thread with the monitor that changed.
#include <functional>
#include <memory>

enum class NetworkStatus { NotReachable, ReachableViaWiFi, ReachableViaWWAN };

class IReachability {
public:
    virtual ~IReachability() = default;
    virtual bool StartNotifier() = 0;
    virtual void StopNotifier() = 0;
    virtual NetworkStatus CurrentReachabilityStatus() = 0;
};

std::unique_ptr<IReachability> ReachabilityForInternetConnection();

// The change notification's observers, by an observer key.
void ReachabilityAddObserver(const void* observer, std::function<void(IReachability* changed)> changed);
void ReachabilityRemoveObserver(const void* observer);
