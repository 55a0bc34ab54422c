// The USB bus of the IOKit stand-in: first-match notifications over the attached devices, their
// names, and the device and interface plug-ins the webcam watch reads them through. The
// AVFoundation stand-in's USB cameras are attached and detached with their hot-plug.
#include <algorithm>
#include <cstring>

#include "platform/av_foundation/av_foundation_testing.h"
#include "platform/iokit/iokit_state.h"
#include "platform/main_queue/main_queue.h"

using iokit::Kit;
using iokit::State;
using iokit::UsbService;

struct IOKitMatching {};

namespace {

char deviceUserClient, interfaceUserClient, plugInInterface, deviceInterface, interfaceInterface;

constexpr HRESULT noInterface = (HRESULT)0x80000004;

SimulatedUsbDevice CameraDevice(const SimulatedCameraModel& model)
{
    SimulatedUsbDevice d;
    d.name = model.name;
    d.vendor = model.usb->vendor;
    d.product = model.usb->product;
    d.locationId = model.usb->locationId;
    d.interfaces = {{kUSBVideoInterfaceClass, kUSBVideoControlSubClass}, {kUSBVideoInterfaceClass, 2}};
    return d;
}

// With the lock held; the callbacks of the matchings that now wait are returned for the caller
// to schedule once the lock is gone.
std::vector<io_object_t> Attach(Kit& kit, const SimulatedUsbDevice& device)
{
    kit.bus[device.locationId] = device;
    std::vector<io_object_t> waiting;
    for (auto& [id, matching] : kit.matchings) {
        matching.pending.push_back(device.locationId);
        waiting.push_back(id);
    }
    return waiting;
}

// With the lock held; the interest notifications of the device are returned.
std::vector<io_object_t> Detach(Kit& kit, uint32_t location)
{
    std::vector<io_object_t> told;
    if (!kit.bus.erase(location)) return told;
    for (auto& [id, matching] : kit.matchings)
        matching.pending.erase(std::remove(matching.pending.begin(), matching.pending.end(), location),
                               matching.pending.end());
    for (auto& [id, interest] : kit.interests)
        if (interest.usb && interest.location == location) told.push_back(id);
    return told;
}

void CallMatchings(const std::vector<io_object_t>& matchings)
{
    for (io_object_t id : matchings)
        PlatformMainQueueAsync([id] {
            iokit::Matching m;
            {
                std::lock_guard<std::mutex> g(State().lock);
                auto it = State().matchings.find(id);
                if (it == State().matchings.end() || it->second.pending.empty() || !State().ports.count(it->second.port) ||
                    !it->second.port->inRunLoop)
                    return;
                m = it->second;
            }
            m.callback(m.refcon, id);
        });
}

void CameraPlugged(const SimulatedCameraModel& model, bool connected)
{
    std::vector<io_object_t> waiting, told;
    {
        std::lock_guard<std::mutex> g(State().lock);
        if (!State().busStarted) return;  // the first use takes the cameras as they are
        if (connected) waiting = Attach(State(), CameraDevice(model));
        else told = Detach(State(), model.usb->locationId);
    }
    CallMatchings(waiting);
    iokit::Deliver(told, kIOMessageServiceIsTerminated, nullptr);
}

// With the lock held: the bus starts with the cameras' USB devices.
void StartBus(Kit& kit)
{
    if (kit.busStarted) return;
    kit.busStarted = true;
    SimulatedCamerasSetUsbListener(CameraPlugged);
    for (const SimulatedCameraModel& model : SimulatedCameraModels())
        if (model.usb) kit.bus[model.usb->locationId] = CameraDevice(model);
}

// A plug-in object: its function table first, so that a pointer to it is the interface pointer.
struct PlugIn {
    const IOCFPlugInInterface* table;
    SimulatedUsbDevice device;
    int interface;  // -1: the device
    UInt32 refs = 1;
};

PlugIn* Self(void* self)
{
    return static_cast<PlugIn*>(self);
}

PlugIn* NewPlugIn(const IOCFPlugInInterface* table, SimulatedUsbDevice device, int interface)
{
    {
        std::lock_guard<std::mutex> g(State().lock);
        State().plugIns++;
    }
    return new PlugIn{table, std::move(device), interface};
}

UInt32 AddRef(void* self)
{
    return ++Self(self)->refs;
}

UInt32 Release(void* self)
{
    PlugIn* p = Self(self);
    if (--p->refs) return p->refs;
    {
        std::lock_guard<std::mutex> g(State().lock);
        State().plugIns--;
    }
    delete p;
    return 0;
}

HRESULT NoQuery(void*, CFUUIDRef, void** ppv)
{
    *ppv = nullptr;
    return noInterface;
}

IOReturn Vendor(void* self, UInt16* vendor)
{
    *vendor = Self(self)->device.vendor;
    return kIOReturnSuccess;
}

IOReturn Product(void* self, UInt16* product)
{
    *product = Self(self)->device.product;
    return kIOReturnSuccess;
}

IOReturn Location(void* self, UInt32* location)
{
    *location = Self(self)->device.locationId;
    return kIOReturnSuccess;
}

bool Matches(UInt16 wanted, uint8_t value)
{
    return wanted == kIOUSBFindInterfaceDontCare || wanted == value;
}

IOReturn CreateInterfaceIterator(void* self, IOUSBFindInterfaceRequest* request, io_iterator_t* iterator)
{
    const SimulatedUsbDevice& d = Self(self)->device;
    std::lock_guard<std::mutex> g(State().lock);
    if (!State().bus.count(d.locationId)) return kIOReturnNoDevice;
    std::deque<UsbService> found;
    for (int i = 0; i < (int)d.interfaces.size(); i++)
        if (Matches(request->bInterfaceClass, d.interfaces[i].first) &&
            Matches(request->bInterfaceSubClass, d.interfaces[i].second))
            found.push_back({d.locationId, i});
    *iterator = State().NewObject();
    State().interfaceIterators[*iterator] = std::move(found);
    return kIOReturnSuccess;
}

IOReturn InterfaceClass(void* self, UInt8* value)
{
    *value = Self(self)->device.interfaces[Self(self)->interface].first;
    return kIOReturnSuccess;
}

IOReturn InterfaceSubClass(void* self, UInt8* value)
{
    *value = Self(self)->device.interfaces[Self(self)->interface].second;
    return kIOReturnSuccess;
}

HRESULT QueryPlugIn(void* self, CFUUIDRef iid, void** ppv);

const IOCFPlugInInterface plugInTable = {nullptr, QueryPlugIn, AddRef, Release};
const IOUSBDeviceInterface deviceTable = {{nullptr, NoQuery, AddRef, Release}, Vendor, Product, Location,
                                          CreateInterfaceIterator};
const IOUSBInterfaceInterface interfaceTable = {{nullptr, NoQuery, AddRef, Release}, InterfaceClass, InterfaceSubClass};

HRESULT QueryPlugIn(void* self, CFUUIDRef iid, void** ppv)
{
    PlugIn* p = Self(self);
    *ppv = nullptr;
    if (p->interface < 0 && iid == kIOUSBDeviceInterfaceID &&
        p->device.fails != SimulatedUsbDevice::Fails::DeviceInterface)
        *ppv = NewPlugIn(&deviceTable, p->device, -1);
    else if (p->interface >= 0 && iid == kIOUSBInterfaceInterfaceID)
        *ppv = NewPlugIn(&interfaceTable, p->device, p->interface);
    return *ppv ? 0 : noInterface;
}

}  // namespace

const CFUUIDRef kIOUSBDeviceUserClientTypeID = reinterpret_cast<CFUUIDRef>(&deviceUserClient);
const CFUUIDRef kIOUSBInterfaceUserClientTypeID = reinterpret_cast<CFUUIDRef>(&interfaceUserClient);
const CFUUIDRef kIOCFPlugInInterfaceID = reinterpret_cast<CFUUIDRef>(&plugInInterface);
const CFUUIDRef kIOUSBDeviceInterfaceID = reinterpret_cast<CFUUIDRef>(&deviceInterface);
const CFUUIDRef kIOUSBInterfaceInterfaceID = reinterpret_cast<CFUUIDRef>(&interfaceInterface);

CFMutableDictionaryRef IOServiceMatching(const char* name)
{
    return name && !strcmp(name, kIOUSBDeviceClassName) ? new IOKitMatching : nullptr;
}

kern_return_t IOServiceAddMatchingNotification(IONotificationPortRef notifyPort, const char* notificationType,
                                               CFMutableDictionaryRef matching, IOServiceMatchingCallback callback,
                                               void* refCon, io_iterator_t* notification)
{
    bool usb = matching != nullptr;
    delete matching;
    std::lock_guard<std::mutex> g(State().lock);
    if (!usb || !State().ports.count(notifyPort) || !callback || !notificationType ||
        strcmp(notificationType, kIOFirstMatchNotification))
        return KERN_INVALID_ARGUMENT;
    StartBus(State());
    iokit::Matching m{notifyPort, callback, refCon, {}};
    for (const auto& [location, device] : State().bus) m.pending.push_back(location);
    *notification = State().NewObject();
    State().matchings[*notification] = std::move(m);
    return KERN_SUCCESS;
}

io_object_t IOIteratorNext(io_iterator_t iterator)
{
    std::lock_guard<std::mutex> g(State().lock);
    Kit& kit = State();
    UsbService next{};
    if (auto m = kit.matchings.find(iterator); m != kit.matchings.end()) {
        if (m->second.pending.empty()) return 0;
        next = {m->second.pending.front(), -1};
        m->second.pending.pop_front();
    } else if (auto i = kit.interfaceIterators.find(iterator); i != kit.interfaceIterators.end()) {
        if (i->second.empty()) return 0;
        next = i->second.front();
        i->second.pop_front();
    } else {
        return 0;
    }
    io_object_t service = kit.NewObject();
    kit.services[service] = next;
    return service;
}

kern_return_t IORegistryEntryGetName(io_registry_entry_t entry, io_name_t name)
{
    std::lock_guard<std::mutex> g(State().lock);
    auto s = State().services.find(entry);
    if (s == State().services.end() || !State().bus.count(s->second.location)) return KERN_INVALID_ARGUMENT;
    snprintf(name, sizeof(io_name_t), "%s", State().bus[s->second.location].name.c_str());
    return KERN_SUCCESS;
}

kern_return_t IOCreatePlugInInterfaceForService(io_service_t service, CFUUIDRef pluginType, CFUUIDRef interfaceType,
                                                IOCFPlugInInterface*** theInterface, SInt32* theScore)
{
    *theInterface = nullptr;
    SimulatedUsbDevice device;
    int interface;
    {
        std::lock_guard<std::mutex> g(State().lock);
        auto s = State().services.find(service);
        if (s == State().services.end() || !State().bus.count(s->second.location)) return kIOReturnNoDevice;
        device = State().bus[s->second.location];
        interface = s->second.interface;
    }
    bool wanted = interfaceType == kIOCFPlugInInterfaceID &&
                  (interface < 0 ? pluginType == kIOUSBDeviceUserClientTypeID
                                 : pluginType == kIOUSBInterfaceUserClientTypeID);
    if (!wanted) return kIOReturnUnsupported;
    if (interface < 0 && device.fails == SimulatedUsbDevice::Fails::PlugIn) return kIOReturnError;
    if (theScore) *theScore = 0;
    *theInterface = reinterpret_cast<IOCFPlugInInterface**>(NewPlugIn(&plugInTable, std::move(device), interface));
    return kIOReturnSuccess;
}

void IOKitTestingAttachUsbDevice(const SimulatedUsbDevice& device)
{
    std::vector<io_object_t> waiting, told;
    {
        std::lock_guard<std::mutex> g(State().lock);
        StartBus(State());
        told = Detach(State(), device.locationId);
        waiting = Attach(State(), device);
    }
    iokit::Deliver(told, kIOMessageServiceIsTerminated, nullptr);
    CallMatchings(waiting);
}

void IOKitTestingDetachUsbDevice(uint32_t locationId)
{
    std::vector<io_object_t> told;
    {
        std::lock_guard<std::mutex> g(State().lock);
        StartBus(State());
        told = Detach(State(), locationId);
    }
    iokit::Deliver(told, kIOMessageServiceIsTerminated, nullptr);
}

namespace iokit {

void ForgetBus(Kit& kit)
{
    kit.busStarted = false;
    kit.bus.clear();
    kit.services.clear();
    kit.matchings.clear();
    kit.interfaceIterators.clear();
    kit.plugIns = 0;
}

}  // namespace iokit
