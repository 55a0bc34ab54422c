#pragma once
// What the IOKit stand-in keeps: objects, ports, notifications, the power side and the USB bus.
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/iokit/iokit.h"
#include "platform/iokit/iokit_testing.h"

struct IONotificationPort {
    bool inRunLoop = false;
};

namespace iokit {

// An interest notification, or the power notifier (service 0). A USB device's notification also
// keeps the device's location, which outlives the service handle it was made with.
struct Interest {
    io_service_t service;
    IONotificationPortRef port;
    IOServiceInterestCallback callback;
    void* refcon;
    bool usb = false;
    uint32_t location = 0;
};

// A USB service handle: a device (interface -1) or one of its interfaces.
struct UsbService {
    uint32_t location;
    int interface;
};

// A first-match notification: the devices not yet yielded by its iterator.
struct Matching {
    IONotificationPortRef port;
    IOServiceMatchingCallback callback;
    void* refcon;
    std::deque<uint32_t> pending;
};

struct Kit {
    std::mutex lock;
    uint32_t next = 1;
    std::set<io_object_t> objects;
    std::map<io_object_t, Interest> interests;
    std::set<IONotificationPortRef> ports;
    std::set<io_connect_t> roots;
    std::set<IOPMAssertionID> assertions;
    std::vector<std::string> powerAnswers;
    // The USB bus by location id, the handles of its services and the iterators over them.
    bool busStarted = false;
    std::map<uint32_t, SimulatedUsbDevice> bus;
    std::map<io_object_t, UsbService> services;
    std::map<io_object_t, Matching> matchings;
    std::map<io_object_t, std::deque<UsbService>> interfaceIterators;
    int plugIns = 0;

    uint32_t NewObject()
    {
        uint32_t id = next++;
        objects.insert(id);
        return id;
    }
};

Kit& State();

// Calls each notification's callback with message on the main queue, unless the notification is
// released or its port is out of the run loop by then.
void Deliver(const std::vector<io_object_t>& interests, natural_t message, void* argument);

// With the lock held: forgets the bus and its handles.
void ForgetBus(Kit& kit);

}  // namespace iokit
