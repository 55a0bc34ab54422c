#pragma once
// The Carbon application events that application sharing watches: launched and terminated
// applications. Handlers run on the thread that delivers the event (the main thread on the Mac).
#include <cstdint>

#include "platform/core_graphics/core_graphics.h"

typedef int32_t OSStatus;
typedef uint32_t EventClass;
typedef uint32_t EventKind;
typedef struct OpaqueEventHandlerRef* EventHandlerRef;
typedef struct OpaqueEventRef* EventRef;
typedef struct OpaqueEventHandlerCallRef* EventHandlerCallRef;
typedef OSStatus (*EventHandlerUPP)(EventHandlerCallRef call, EventRef event, void* userData);

constexpr OSStatus noErr = 0;
constexpr EventClass kEventClassApplication = 0x6170706c;  // 'appl'
constexpr EventKind kEventAppLaunched = 5;
constexpr EventKind kEventAppTerminated = 6;

struct EventTypeSpec {
    EventClass eventClass;
    EventKind eventKind;
};

OSStatus InstallApplicationEventHandler(EventHandlerUPP handler, uint32_t count, const EventTypeSpec* types, void* userData,
                                        EventHandlerRef* out);
OSStatus RemoveEventHandler(EventHandlerRef handler);
EventClass GetEventClass(EventRef event);
EventKind GetEventKind(EventRef event);

// For tests: delivers one application event to the installed handlers on the calling thread.
void CgSimApplicationEvent(EventKind kind);
