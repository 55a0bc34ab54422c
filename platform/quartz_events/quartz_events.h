#pragma once
// The Quartz event calls that inject input into the desktop: events are created, given flags,
// posted at a tap and released with CFRelease, with the names, types and constant values the
// Mac uses. Posting records the event (see quartz_events_testing.h) instead of moving a real
// pointer. Any thread.
#include <cstdint>

#include "platform/core_foundation/cf_object.h"
#include "platform/core_graphics/core_graphics.h"

typedef struct CGEvent* CGEventRef;
typedef struct CGEventSource* CGEventSourceRef;
typedef uint32_t CGEventType;
typedef uint32_t CGMouseButton;
typedef uint32_t CGEventTapLocation;
typedef uint32_t CGScrollEventUnit;
typedef int32_t CGEventSourceStateID;
typedef uint64_t CGEventFlags;
typedef uint16_t CGKeyCode;

constexpr CGEventType kCGEventNull = 0;
constexpr CGEventType kCGEventLeftMouseDown = 1;
constexpr CGEventType kCGEventLeftMouseUp = 2;
constexpr CGEventType kCGEventRightMouseDown = 3;
constexpr CGEventType kCGEventRightMouseUp = 4;
constexpr CGEventType kCGEventMouseMoved = 5;
constexpr CGEventType kCGEventLeftMouseDragged = 6;
constexpr CGEventType kCGEventRightMouseDragged = 7;
constexpr CGEventType kCGEventKeyDown = 10;
constexpr CGEventType kCGEventKeyUp = 11;
constexpr CGEventType kCGEventScrollWheel = 22;

constexpr CGMouseButton kCGMouseButtonLeft = 0;
constexpr CGMouseButton kCGMouseButtonRight = 1;
constexpr CGMouseButton kCGMouseButtonCenter = 2;

constexpr CGEventTapLocation kCGHIDEventTap = 0;
constexpr CGEventTapLocation kCGSessionEventTap = 1;

constexpr CGScrollEventUnit kCGScrollEventUnitPixel = 0;
constexpr CGScrollEventUnit kCGScrollEventUnitLine = 1;

constexpr CGEventSourceStateID kCGEventSourceStatePrivate = -1;
constexpr CGEventSourceStateID kCGEventSourceStateCombinedSessionState = 0;
constexpr CGEventSourceStateID kCGEventSourceStateHIDSystemState = 1;

constexpr CGEventFlags kCGEventFlagMaskAlphaShift = 0x00010000;
constexpr CGEventFlags kCGEventFlagMaskShift = 0x00020000;
constexpr CGEventFlags kCGEventFlagMaskControl = 0x00040000;
constexpr CGEventFlags kCGEventFlagMaskAlternate = 0x00080000;
constexpr CGEventFlags kCGEventFlagMaskCommand = 0x00100000;

// Null source: the event belongs to no source.
CGEventSourceRef CGEventSourceCreate(CGEventSourceStateID stateID);
// The modifier keys held in that state (the simulated keyboard's, set by tests).
CGEventFlags CGEventSourceFlagsState(CGEventSourceStateID stateID);

CGEventRef CGEventCreateMouseEvent(CGEventSourceRef source, CGEventType mouseType, CGPoint mouseCursorPosition,
                                   CGMouseButton mouseButton);
// wheelCount wheels (1 to 3) with one delta each after it.
CGEventRef CGEventCreateScrollWheelEvent(CGEventSourceRef source, CGScrollEventUnit units, uint32_t wheelCount,
                                         int32_t wheel1, ...);
CGEventRef CGEventCreateKeyboardEvent(CGEventSourceRef source, CGKeyCode virtualKey, bool keyDown);
CGEventFlags CGEventGetFlags(CGEventRef event);
void CGEventSetFlags(CGEventRef event, CGEventFlags flags);
// Null events are ignored.
void CGEventPost(CGEventTapLocation tap, CGEventRef event);
