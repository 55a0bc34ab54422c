#pragma once
// Test controls of the Apple-event manager.
#include "platform/apple_events/apple_events.h"

// Sends an event to the application: its handler runs on the main queue. False when the pair
// has no handler (the event is then dropped).
bool AppleEventsSend(const AppleEventDescriptor& event);
// Removes every handler.
void AppleEventsReset();
