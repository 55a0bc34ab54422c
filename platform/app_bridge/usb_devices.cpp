#include "platform/app_bridge/usb_devices.h"

#include <cstring>
#include <string>

#include "platform/app_bridge/ios_bridge.h"

USBDevicesContext* UsbDevicesContextCreate()
{
    auto context = new USBDevicesContext{};
    context->webcams.next = context->webcams.prev = &context->webcams;
    return context;
}

void UsbDeviceListAppend(USBDevicesContext* context, USBDeviceEntry* entry)
{
    USBDeviceEntry* head = &context->webcams;
    entry->next = head;
    entry->prev = head->prev;
    head->prev->next = entry;
    head->prev = entry;
}

void UsbDeviceListUnlink(USBDeviceEntry* entry)
{
    entry->prev->next = entry->next;
    entry->next->prev = entry->prev;
    entry->next = entry->prev = entry;
}

bool UsbDeviceListEmpty(const USBDevicesContext* context)
{
    return context->webcams.next == &context->webcams;
}

void usb_device_interest_callback(void* refcon, io_service_t service, natural_t messageType, void* messageArgument)
{
    if (messageType != kIOMessageServiceIsTerminated) return;
    auto entry = static_cast<USBDeviceEntry*>(refcon);
    // The name came from the registry: never read past its field.
    std::string name(entry->name, strnlen(entry->name, sizeof(entry->name)));
    ios_webcam_removed(name.c_str(), entry->vendor, entry->product, entry->locationId);
    IOObjectRelease(entry->notification);
    UsbDeviceListUnlink(entry);
    delete entry;
}
