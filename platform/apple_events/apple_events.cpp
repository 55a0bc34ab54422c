#include "platform/apple_events/apple_events.h"

#include <map>
#include <mutex>
#include <utility>

#include "platform/apple_events/apple_events_testing.h"
#include "platform/log/platform_log.h"
#include "platform/main_queue/main_queue.h"

namespace {

class Manager : public IAppleEventManager {
public:
    void SetEventHandler(AEEventClass eventClass, AEEventID eventId, AppleEventHandler handler) override
    {
        std::lock_guard<std::mutex> g(lock);
        if (handler) handlers[{eventClass, eventId}] = std::move(handler);
        else handlers.erase({eventClass, eventId});
    }

    AppleEventHandler Find(const AppleEventDescriptor& event)
    {
        std::lock_guard<std::mutex> g(lock);
        auto it = handlers.find({event.eventClass, event.eventId});
        return it == handlers.end() ? AppleEventHandler() : it->second;
    }

    std::mutex lock;
    std::map<std::pair<AEEventClass, AEEventID>, AppleEventHandler> handlers;
};

Manager& TheManager()
{
    static Manager m;
    return m;
}

}  // namespace

IAppleEventManager* PlatformAppleEventManager()
{
    return &TheManager();
}

bool AppleEventsSend(const AppleEventDescriptor& event)
{
    if (!TheManager().Find(event)) {
        PlatformLog("Apple event %08x/%08x has no handler", event.eventClass, event.eventId);
        return false;
    }
    // Looked up again at delivery: the handler may have changed meanwhile.
    PlatformMainQueueAsync([event] {
        AppleEventHandler handler = TheManager().Find(event);
        if (handler) handler(event);
    });
    return true;
}

void AppleEventsReset()
{
    std::lock_guard<std::mutex> g(TheManager().lock);
    TheManager().handlers.clear();
}
