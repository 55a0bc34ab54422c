#pragma once
// What reached the simulated desktop through CGEventPost, for tests, and the modifier keys its
// keyboard holds.
#include <cstdint>
#include <vector>

#include "platform/quartz_events/quartz_events.h"

struct PostedInputEvent {
    CGEventTapLocation tap = 0;
    CGEventType type = kCGEventNull;
    double x = 0;  // pointer events: the position
    double y = 0;
    CGMouseButton button = 0;
    CGKeyCode key = 0;  // keyboard events
    bool keyDown = false;
    CGEventFlags flags = 0;
    CGScrollEventUnit units = 0;  // scroll-wheel events
    uint32_t wheelCount = 0;
    int32_t wheel1 = 0;
    bool hasSource = false;
    CGEventSourceStateID sourceState = 0;
};

// Every posted event, oldest first; Take also forgets them.
std::vector<PostedInputEvent> QuartzSimPostedEvents();
std::vector<PostedInputEvent> QuartzSimTakePostedEvents();
// The modifiers that CGEventSourceFlagsState reports from now on.
void QuartzSimSetModifierFlags(CGEventFlags flags);
// Blocks until count events have been posted in all or timeoutMs passed; true when they have.
bool QuartzSimWaitForEvents(size_t count, int timeoutMs);
// While held, CGEventPost blocks its caller until released (to keep a poster busy on purpose).
void QuartzSimHoldPosts(bool hold);
// Callers blocked in CGEventPost by the hold.
int QuartzSimHeldPosts();
// Events and sources created and not yet released (a leak shows here).
int QuartzSimLiveObjects();
