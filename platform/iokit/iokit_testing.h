#pragma once
// Test controls of the IOKit stand-in.
#include <string>
#include <vector>

#include "platform/iokit/iokit.h"

// A simulated service (a USB device); released like any object.
io_service_t IOKitTestingAddService();
// Posts message (with its argument) to the interest notifications of service and to the power
// notifier (service 0): delivered on the main queue through the ports in the main run loop.
void IOKitTestingPostMessage(io_service_t service, natural_t message, void* argument = nullptr);
// The power changes answered so far ("allow <id>", "cancel <id>"), oldest first; also forgets them.
std::vector<std::string> IOKitTestingTakePowerAnswers();
// A display-sleep assertion held by the process.
IOPMAssertionID IOKitTestingCreateAssertion();
// What is still alive: objects (services, notifications, notifiers), ports, ports in the main run
// loop, root power connections and assertions.
struct IOKitTestingCounts {
    int objects, ports, portsInRunLoop, rootConnections, assertions;
};
IOKitTestingCounts IOKitTestingLive();
// Forgets everything.
void IOKitTestingReset();
