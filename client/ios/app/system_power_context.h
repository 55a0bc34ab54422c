#pragma once
// The delegate's system power registration and its display-sleep assertion.
#include "platform/iokit/iokit.h"

struct SystemPowerContext {
    IOPMAssertionID assertion;   // the display-sleep assertion, 0 when none is held
    bool cancelSleep;            // sleep requests are refused while the assertion is held
    IONotificationPortRef port;  // the power notification port
    io_object_t notifier;
    io_connect_t rootPort;       // the root power domain connection; 0 = not registered
};

// The power callback: answers the system's sleep questions on the root port (refused while
// cancelSleep is set) and logs every message. Main run loop; refcon is the context.
void system_power_callback(void* refcon, io_service_t service, natural_t messageType, void* messageArgument);
