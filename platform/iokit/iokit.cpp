#include "platform/iokit/iokit.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/iokit/iokit_state.h"
#include "platform/iokit/iokit_testing.h"
#include "platform/main_queue/main_queue.h"

using iokit::Interest;
using iokit::State;

namespace iokit {

Kit& State()
{
    static Kit k;
    return k;
}

void Deliver(const std::vector<io_object_t>& targets, natural_t message, void* argument)
{
    for (io_object_t id : targets) {
        // A notification released or a port taken out of the run loop before delivery hears nothing.
        PlatformMainQueueAsync([id, message, argument] {
            Interest interest;
            {
                std::lock_guard<std::mutex> g(State().lock);
                auto it = State().interests.find(id);
                if (it == State().interests.end() || !State().ports.count(it->second.port) ||
                    !it->second.port->inRunLoop)
                    return;
                interest = it->second;
            }
            interest.callback(interest.refcon, interest.service, message, argument);
        });
    }
}

}  // namespace iokit

namespace {

char mainRunLoop;

void SetInRunLoop(CFRunLoopRef rl, CFRunLoopSourceRef source, bool in)
{
    auto port = reinterpret_cast<IONotificationPortRef>(source);
    std::lock_guard<std::mutex> g(State().lock);
    if (rl == CFRunLoopGetMain() && State().ports.count(port)) port->inRunLoop = in;
}

}  // namespace

IONotificationPortRef IONotificationPortCreate(mach_port_t masterPort)
{
    auto port = new IONotificationPort;
    std::lock_guard<std::mutex> g(State().lock);
    State().ports.insert(port);
    return port;
}

void IONotificationPortDestroy(IONotificationPortRef notify)
{
    {
        std::lock_guard<std::mutex> g(State().lock);
        if (!State().ports.erase(notify)) return;
    }
    delete notify;
}

CFRunLoopSourceRef IONotificationPortGetRunLoopSource(IONotificationPortRef notify)
{
    return reinterpret_cast<CFRunLoopSourceRef>(notify);
}

CFRunLoopRef CFRunLoopGetMain()
{
    return reinterpret_cast<CFRunLoopRef>(&mainRunLoop);
}

void CFRunLoopAddSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode)
{
    SetInRunLoop(rl, source, true);
}

void CFRunLoopRemoveSource(CFRunLoopRef rl, CFRunLoopSourceRef source, CFRunLoopMode mode)
{
    SetInRunLoop(rl, source, false);
}

kern_return_t IOServiceAddInterestNotification(IONotificationPortRef notifyPort, io_service_t service,
                                               const char* interestType, IOServiceInterestCallback callback,
                                               void* refCon, io_object_t* notification)
{
    std::lock_guard<std::mutex> g(State().lock);
    if (!State().ports.count(notifyPort) || !State().objects.count(service) || !callback) return KERN_INVALID_ARGUMENT;
    *notification = State().NewObject();
    Interest interest{service, notifyPort, callback, refCon};
    auto usb = State().services.find(service);
    if (usb != State().services.end()) {
        interest.usb = true;
        interest.location = usb->second.location;
    }
    State().interests[*notification] = interest;
    return KERN_SUCCESS;
}

kern_return_t IOObjectRelease(io_object_t object)
{
    std::lock_guard<std::mutex> g(State().lock);
    if (!State().objects.erase(object)) return KERN_INVALID_ARGUMENT;
    State().interests.erase(object);
    State().services.erase(object);
    State().matchings.erase(object);
    State().interfaceIterators.erase(object);
    return KERN_SUCCESS;
}

io_connect_t IORegisterForSystemPower(void* refcon, IONotificationPortRef* thePortRef,
                                      IOServiceInterestCallback callback, io_object_t* notifier)
{
    IONotificationPortRef port = IONotificationPortCreate(kIOMasterPortDefault);
    std::lock_guard<std::mutex> g(State().lock);
    *thePortRef = port;
    *notifier = State().NewObject();
    State().interests[*notifier] = {0, port, callback, refcon};
    io_connect_t root = State().NewObject();
    State().roots.insert(root);
    return root;
}

IOReturn IODeregisterForSystemPower(io_object_t* notifier)
{
    return IOObjectRelease(*notifier);
}

kern_return_t IOServiceClose(io_connect_t connect)
{
    std::lock_guard<std::mutex> g(State().lock);
    if (!State().roots.erase(connect)) return KERN_INVALID_ARGUMENT;
    State().objects.erase(connect);
    return KERN_SUCCESS;
}

IOReturn IOPMAssertionRelease(IOPMAssertionID assertionID)
{
    std::lock_guard<std::mutex> g(State().lock);
    return State().assertions.erase(assertionID) ? kIOReturnSuccess : KERN_INVALID_ARGUMENT;
}

IOReturn IOPMAssertionCreateWithName(const char* assertionType, uint32_t level, const char* name,
                                     IOPMAssertionID* assertionID)
{
    if (!assertionType || !name || !assertionID) return KERN_INVALID_ARGUMENT;
    *assertionID = IOKitTestingCreateAssertion();
    return kIOReturnSuccess;
}

io_service_t IOKitTestingAddService()
{
    std::lock_guard<std::mutex> g(State().lock);
    return State().NewObject();
}

namespace {

IOReturn AnswerPowerChange(io_connect_t kernelPort, intptr_t notificationID, const char* answer)
{
    std::lock_guard<std::mutex> g(State().lock);
    if (!State().roots.count(kernelPort)) return KERN_INVALID_ARGUMENT;
    State().powerAnswers.push_back(std::string(answer) + " " + std::to_string(notificationID));
    return kIOReturnSuccess;
}

}  // namespace

IOReturn IOAllowPowerChange(io_connect_t kernelPort, intptr_t notificationID)
{
    return AnswerPowerChange(kernelPort, notificationID, "allow");
}

IOReturn IOCancelPowerChange(io_connect_t kernelPort, intptr_t notificationID)
{
    return AnswerPowerChange(kernelPort, notificationID, "cancel");
}

std::vector<std::string> IOKitTestingTakePowerAnswers()
{
    std::lock_guard<std::mutex> g(State().lock);
    std::vector<std::string> answers;
    answers.swap(State().powerAnswers);
    return answers;
}

void IOKitTestingPostMessage(io_service_t service, natural_t message, void* argument)
{
    std::vector<io_object_t> targets;
    {
        std::lock_guard<std::mutex> g(State().lock);
        for (auto& [id, interest] : State().interests)
            if (interest.service == service) targets.push_back(id);
    }
    iokit::Deliver(targets, message, argument);
}

IOPMAssertionID IOKitTestingCreateAssertion()
{
    std::lock_guard<std::mutex> g(State().lock);
    IOPMAssertionID id = State().next++;
    State().assertions.insert(id);
    return id;
}

IOKitTestingCounts IOKitTestingLive()
{
    std::lock_guard<std::mutex> g(State().lock);
    int inRunLoop = 0;
    for (IONotificationPortRef p : State().ports) inRunLoop += p->inRunLoop;
    return {(int)State().objects.size(), (int)State().ports.size(), inRunLoop, (int)State().roots.size(),
            (int)State().assertions.size(), State().plugIns};
}

void IOKitTestingReset()
{
    std::lock_guard<std::mutex> g(State().lock);
    for (IONotificationPortRef p : State().ports) delete p;
    State().ports.clear();
    State().objects.clear();
    State().interests.clear();
    State().roots.clear();
    State().assertions.clear();
    State().powerAnswers.clear();
    iokit::ForgetBus(State());
}
