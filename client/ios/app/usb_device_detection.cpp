// The delegate's USB watch: every USB device with a video-control interface is reported to the
// core as an added webcam, and its termination (usb_device_interest_callback) as removed.
#include "client/ios/app/usb_device_detection.h"

#include <cstdio>
#include <string>

#include "client/ios/app/phone_ios_delegate.h"
#include "platform/app_bridge/ios_bridge.h"
#include "platform/main_queue/main_queue.h"

namespace {

IOUSBDeviceInterface** FindDeviceInterfaceInUsbDevice(io_service_t service)
{
    IOCFPlugInInterface** plugin = nullptr;
    SInt32 score = 0;
    kern_return_t kr = IOCreatePlugInInterfaceForService(service, kIOUSBDeviceUserClientTypeID, kIOCFPlugInInterfaceID,
                                                         &plugin, &score);
    if (kr != kIOReturnSuccess || !plugin) {
        ios_printf("FindDeviceInterfaceInUsbDevice IOCreatePlugInInterfaceForService failed kr=%x plugin=%p", kr,
                   (void*)plugin);
        return nullptr;
    }
    IOUSBDeviceInterface** device = nullptr;
    HRESULT res = (*plugin)->QueryInterface(plugin, kIOUSBDeviceInterfaceID, reinterpret_cast<void**>(&device));
    (*plugin)->Release(plugin);
    if (res || !device) {
        ios_printf("FindDeviceInterfaceInUsbDevice QueryInterface, couldn't create interface to USB res=%x interface=%p",
                   (unsigned)res, (void*)device);
        return nullptr;
    }
    return device;
}

// The interface's plug-in when it is a video-control interface, else null (and released).
IOUSBInterfaceInterface** VideoControlInterface(io_service_t usbInterface)
{
    IOCFPlugInInterface** plugin = nullptr;
    SInt32 score = 0;
    kern_return_t kr = IOCreatePlugInInterfaceForService(usbInterface, kIOUSBInterfaceUserClientTypeID,
                                                         kIOCFPlugInInterfaceID, &plugin, &score);
    if (kr != kIOReturnSuccess || !plugin) {
        ios_printf("Unable to create a plug-in (%08x)", kr);
        return nullptr;
    }
    IOUSBInterfaceInterface** found = nullptr;
    HRESULT res = (*plugin)->QueryInterface(plugin, kIOUSBInterfaceInterfaceID, reinterpret_cast<void**>(&found));
    (*plugin)->Release(plugin);
    if (res || !found) {
        ios_printf("Couldn't create a device interface for the interface (%08x)", (unsigned)res);
        return nullptr;
    }
    UInt8 interfaceClass = 0, interfaceSubClass = 0;
    (*found)->GetInterfaceClass(found, &interfaceClass);
    (*found)->GetInterfaceSubClass(found, &interfaceSubClass);
    if (interfaceClass == kUSBVideoInterfaceClass && interfaceSubClass == kUSBVideoControlSubClass) return found;
    (*found)->Release(found);
    return nullptr;
}

bool FindVideoControlInterfaceInDeviceInterface(IOUSBDeviceInterface** device)
{
    IOUSBFindInterfaceRequest request{kIOUSBFindInterfaceDontCare, kIOUSBFindInterfaceDontCare,
                                      kIOUSBFindInterfaceDontCare, kIOUSBFindInterfaceDontCare};
    io_iterator_t iterator = 0;
    if ((*device)->CreateInterfaceIterator(device, &request, &iterator) != kIOReturnSuccess) return false;
    IOUSBInterfaceInterface** found = nullptr;
    io_service_t usbInterface;
    while (!found && (usbInterface = IOIteratorNext(iterator))) {
        found = VideoControlInterface(usbInterface);
        IOObjectRelease(usbInterface);
    }
    IOObjectRelease(iterator);
    if (!found) return false;
    (*found)->Release(found);
    return true;
}

void ReportWebcamAdded(const USBDeviceEntry* entry)
{
    char id[32];
    ios_webcam_id(entry->locationId, entry->vendor, entry->product, id, sizeof(id));
    std::string copy = id, name = entry->name;
    PlatformMainQueueAsync([copy, name] {
        if (auto* delegate = dynamic_cast<PhoneIosDelegate*>(PlatformApp()->Delegate()))
            delegate->forms_event_webcam_added_(copy.c_str(), true, 0, nullptr, name.c_str());
    });
}

}  // namespace

void usb_device_added_callback(void* refcon, io_iterator_t iterator)
{
    auto context = static_cast<USBDevicesContext*>(refcon);
    while (io_service_t service = IOIteratorNext(iterator)) {
        auto entry = new USBDeviceEntry{};
        IOUSBDeviceInterface** device = FindDeviceInterfaceInUsbDevice(service);
        if (!device) {
            ios_printf("FindDeviceInterfaceInUsbDevice failed");
            delete entry;
            IOObjectRelease(service);
            continue;
        }
        (*device)->GetDeviceVendor(device, &entry->vendor);
        (*device)->GetDeviceProduct(device, &entry->product);
        (*device)->GetLocationID(device, &entry->locationId);
        // The registry's name is bounded by its field, whatever the device claims.
        io_name_t name = {};
        if (IORegistryEntryGetName(service, name) == KERN_SUCCESS) {
            name[sizeof(name) - 1] = 0;
            snprintf(entry->name, sizeof(entry->name), "%s", name);
        }
        if (FindVideoControlInterfaceInDeviceInterface(device)) {
            UsbDeviceListAppend(context, entry);
            ios_printf("Webcam device added, name:%s vendor=%x product=%x locationId=%x", entry->name, entry->vendor,
                       entry->product, entry->locationId);
            ReportWebcamAdded(entry);
            kern_return_t kr = IOServiceAddInterestNotification(context->port, service, kIOGeneralInterest,
                                                                usb_device_interest_callback, entry,
                                                                &entry->notification);
            if (kr != KERN_SUCCESS) ios_printf("IOServiceAddInterestNotification returned 0x%08x", kr);
        } else {
            ios_printf("FindVideoControlInterfaceInDeviceInterface failed, name:%s vendor=%x product=%x locationId=%x",
                       entry->name, entry->vendor, entry->product, entry->locationId);
            delete entry;
        }
        (*device)->Release(device);
        IOObjectRelease(service);
    }
}

void PhoneIosDelegate::StartUsbDeviceDetection()
{
    USBDevicesContext* context = usbDevicesContext;
    if (!context || context->port) return;
    context->port = IONotificationPortCreate(kIOMasterPortDefault);
    CFRunLoopAddSource(CFRunLoopGetMain(), IONotificationPortGetRunLoopSource(context->port), kCFRunLoopDefaultMode);
    kern_return_t kr = IOServiceAddMatchingNotification(context->port, kIOFirstMatchNotification,
                                                        IOServiceMatching(kIOUSBDeviceClassName),
                                                        usb_device_added_callback, context, &context->iterator);
    if (kr != KERN_SUCCESS) ios_printf("StartUsbDeviceDetection IOServiceAddMatchingNotification failed kr=%x", kr);
    // Reports the devices present and arms the notification.
    usb_device_added_callback(context, context->iterator);
}
