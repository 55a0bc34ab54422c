#include "platform/core_graphics/carbon_events.h"

#include <mutex>
#include <vector>

struct OpaqueEventHandlerRef {
    EventHandlerUPP handler;
    std::vector<EventTypeSpec> types;
    void* userData;
};

struct OpaqueEventRef {
    EventClass eventClass;
    EventKind kind;
};

namespace {

std::mutex handlersLock;
std::vector<OpaqueEventHandlerRef*> handlers;

}  // namespace

OSStatus InstallApplicationEventHandler(EventHandlerUPP handler, uint32_t count, const EventTypeSpec* types, void* userData,
                                        EventHandlerRef* out)
{
    OpaqueEventHandlerRef* ref = new OpaqueEventHandlerRef{handler, std::vector<EventTypeSpec>(types, types + count), userData};
    std::lock_guard<std::mutex> hold(handlersLock);
    handlers.push_back(ref);
    if (out) *out = ref;
    return noErr;
}

OSStatus RemoveEventHandler(EventHandlerRef handler)
{
    std::lock_guard<std::mutex> hold(handlersLock);
    for (auto it = handlers.begin(); it != handlers.end(); ++it) {
        if (*it == handler) {
            handlers.erase(it);
            delete handler;
            return noErr;
        }
    }
    return -1;
}

EventClass GetEventClass(EventRef event) { return event->eventClass; }
EventKind GetEventKind(EventRef event) { return event->kind; }

void CgSimApplicationEvent(EventKind kind)
{
    OpaqueEventRef event{kEventClassApplication, kind};
    // Handlers run outside the lock, as the main thread would run them.
    std::vector<OpaqueEventHandlerRef> due;
    {
        std::lock_guard<std::mutex> hold(handlersLock);
        for (OpaqueEventHandlerRef* h : handlers) {
            for (const EventTypeSpec& t : h->types) {
                if (t.eventClass == event.eventClass && t.eventKind == kind) due.push_back(*h);
            }
        }
    }
    for (const OpaqueEventHandlerRef& h : due) h.handler(nullptr, &event, h.userData);
}
