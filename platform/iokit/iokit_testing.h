#pragma once
// Test controls of the IOKit stand-in.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/iokit/iokit.h"

// A simulated service (not a USB device); released like any object.
io_service_t IOKitTestingAddService();
// Posts message (with its argument) to the interest notifications of service and to the power
// notifier (service 0): delivered on the main queue through the ports in the main run loop.
void IOKitTestingPostMessage(io_service_t service, natural_t message, void* argument = nullptr);
// The power changes answered so far ("allow <id>", "cancel <id>"), oldest first; also forgets them.
std::vector<std::string> IOKitTestingTakePowerAnswers();
// A display-sleep assertion held by the process.
IOPMAssertionID IOKitTestingCreateAssertion();

// A device on the USB bus. The AVFoundation stand-in's USB cameras are on it too (with a video
// control and a video streaming interface, their model's name and USB identity): connecting or
// disconnecting such a camera attaches or detaches its device, so one simulated webcam reaches
// both the capture side and the USB watch.
struct SimulatedUsbDevice {
    std::string name;
    uint16_t vendor = 0;
    uint16_t product = 0;
    uint32_t locationId = 0;
    std::vector<std::pair<uint8_t, uint8_t>> interfaces;  // class and subclass of each
    enum class Fails { None, PlugIn, DeviceInterface } fails = Fails::None;
};
// Attaches a device that is no camera of the AVFoundation stand-in (a headset, a webcam the
// capture side does not list). Its location id is its key: attaching at a used one replaces it.
void IOKitTestingAttachUsbDevice(const SimulatedUsbDevice& device);
// Terminates the device at the location: its interest notifications hear of it.
void IOKitTestingDetachUsbDevice(uint32_t locationId);

// What is still alive: objects (services, iterators, notifications, notifiers), ports, ports in
// the main run loop, root power connections, assertions and USB plug-ins.
struct IOKitTestingCounts {
    int objects, ports, portsInRunLoop, rootConnections, assertions, plugIns;
};
IOKitTestingCounts IOKitTestingLive();
// Forgets everything; the USB bus holds the AVFoundation stand-in's USB cameras again.
void IOKitTestingReset();
