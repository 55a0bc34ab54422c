// Once a second while the application is active: the headset state and the reachability.
#include "client/ios/app/phone_ios_delegate.h"

namespace {

constexpr unsigned pollMs = 1000;

}  // namespace

void PhoneIosDelegate::startPolling()
{
    stopPolling();
    pollTimeout();
}

void PhoneIosDelegate::stopPolling()
{
    if (pollTimer) app->CancelPerform(pollTimer);
    pollTimer = 0;
}

void PhoneIosDelegate::pollTimeout()
{
    if (forms && !state.didEnterBackground) pollHeadset();
    pollReachability();
    std::weak_ptr<char> alive = life.Weak();
    pollTimer = app->PerformAfterDelay(pollMs, [this, alive] {
        if (alive.expired()) return;
        pollTimer = 0;
        pollTimeout();
    });
}

void PhoneIosDelegate::pollHeadset()
{
    // This platform has no headset-present query: it always answers no headset.
    bool present = false;
    if (present == state.headsetEnabled) return;
    state.headsetEnabled = present;
    forms->event_headset_plugged(present);
}
