#include "platform/quartz_events/quartz_events.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <mutex>

#include "platform/quartz_events/quartz_events_testing.h"

namespace {

std::atomic<int> liveObjects{0};

struct Counted : CFObject {
    Counted() { liveObjects.fetch_add(1); }
    ~Counted() override { liveObjects.fetch_sub(1); }
};

struct Desktop {
    std::mutex mutex;
    std::condition_variable posted;
    std::vector<PostedInputEvent> events;
    CGEventFlags modifiers = 0;
    bool hold = false;
    int held = 0;
    std::condition_variable released;
};

Desktop& TheDesktop()
{
    static Desktop desktop;
    return desktop;
}

}  // namespace

struct CGEventSource : Counted {
    CGEventSourceStateID state = 0;
};

struct CGEvent : Counted {
    PostedInputEvent record;
};

CGEventSourceRef CGEventSourceCreate(CGEventSourceStateID stateID)
{
    auto* source = new CGEventSource;
    source->state = stateID;
    return source;
}

CGEventFlags CGEventSourceFlagsState(CGEventSourceStateID)
{
    Desktop& d = TheDesktop();
    std::lock_guard<std::mutex> lock(d.mutex);
    return d.modifiers;
}

static CGEventRef NewEvent(CGEventSourceRef source, CGEventType type)
{
    auto* event = new CGEvent;
    event->record.type = type;
    if (source) {
        event->record.hasSource = true;
        event->record.sourceState = source->state;
    }
    return event;
}

CGEventRef CGEventCreateMouseEvent(CGEventSourceRef source, CGEventType mouseType, CGPoint mouseCursorPosition,
                                   CGMouseButton mouseButton)
{
    CGEventRef event = NewEvent(source, mouseType);
    event->record.x = mouseCursorPosition.x;
    event->record.y = mouseCursorPosition.y;
    event->record.button = mouseButton;
    return event;
}

CGEventRef CGEventCreateScrollWheelEvent(CGEventSourceRef source, CGScrollEventUnit units, uint32_t wheelCount,
                                         int32_t wheel1, ...)
{
    if (wheelCount < 1 || wheelCount > 3) return nullptr;
    CGEventRef event = NewEvent(source, kCGEventScrollWheel);
    event->record.units = units;
    event->record.wheelCount = wheelCount;
    event->record.wheel1 = wheel1;
    return event;
}

CGEventRef CGEventCreateKeyboardEvent(CGEventSourceRef source, CGKeyCode virtualKey, bool keyDown)
{
    CGEventRef event = NewEvent(source, keyDown ? kCGEventKeyDown : kCGEventKeyUp);
    event->record.key = virtualKey;
    event->record.keyDown = keyDown;
    return event;
}

CGEventFlags CGEventGetFlags(CGEventRef event)
{
    return event ? event->record.flags : 0;
}

void CGEventSetFlags(CGEventRef event, CGEventFlags flags)
{
    if (event) event->record.flags = flags;
}

void CGEventPost(CGEventTapLocation tap, CGEventRef event)
{
    if (!event) return;
    Desktop& d = TheDesktop();
    {
        std::unique_lock<std::mutex> lock(d.mutex);
        d.held++;
        d.released.wait(lock, [&] { return !d.hold; });
        d.held--;
        d.events.push_back(event->record);
        d.events.back().tap = tap;
    }
    d.posted.notify_all();
}

std::vector<PostedInputEvent> QuartzSimPostedEvents()
{
    Desktop& d = TheDesktop();
    std::lock_guard<std::mutex> lock(d.mutex);
    return d.events;
}

std::vector<PostedInputEvent> QuartzSimTakePostedEvents()
{
    Desktop& d = TheDesktop();
    std::lock_guard<std::mutex> lock(d.mutex);
    std::vector<PostedInputEvent> taken;
    taken.swap(d.events);
    return taken;
}

void QuartzSimSetModifierFlags(CGEventFlags flags)
{
    Desktop& d = TheDesktop();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.modifiers = flags;
}

bool QuartzSimWaitForEvents(size_t count, int timeoutMs)
{
    Desktop& d = TheDesktop();
    std::unique_lock<std::mutex> lock(d.mutex);
    return d.posted.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return d.events.size() >= count; });
}

void QuartzSimHoldPosts(bool hold)
{
    Desktop& d = TheDesktop();
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        d.hold = hold;
    }
    d.released.notify_all();
}

int QuartzSimHeldPosts()
{
    Desktop& d = TheDesktop();
    std::lock_guard<std::mutex> lock(d.mutex);
    return d.hold ? d.held : 0;
}

int QuartzSimLiveObjects()
{
    return liveObjects.load();
}
