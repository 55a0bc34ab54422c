#pragma once
// The tables of the two rings: the 39 UI events the core handles and the 50 operations the core
// posts to the UI, and the core's records of both rings.
#include "client/ios/ios_async/async_queue.h"
#include "client/ios/ios_async/event_queue.h"

constexpr u32 iosEventCount = 39;
constexpr u32 iosAsyncCount = 50;

extern const tag_ios_event_handler iosEventTable[iosEventCount + 1];
// The UI side resolves the methods once, before the core thread starts.
extern tag_ios_async_handler iosAsyncTable[iosAsyncCount + 1];

// Core thread only.
extern EventQueue theEventQueue;
extern AsyncQueue theAsyncQueue;
