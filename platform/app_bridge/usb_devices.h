#pragma once
// The webcams on the USB bus as the shell's detection keeps them: one entry per webcam present,
// in a circular doubly linked list whose sentinel belongs to the context, each with the interest
// notification that tells of its removal.
#include "platform/iokit/iokit.h"

struct USBDeviceEntry {
    USBDeviceEntry* next;
    USBDeviceEntry* prev;
    io_object_t notification;
    char name[128];  // the registry entry name, NUL-terminated (empty when unreadable)
    unsigned short vendor;
    unsigned short product;
    unsigned locationId;
};

struct USBDevicesContext {
    IONotificationPortRef port;  // null until detection starts
    io_iterator_t iterator;
    USBDeviceEntry webcams;      // the sentinel: only its links are used
};

// A new context with an empty list; entries and contexts are made with new and freed with delete.
USBDevicesContext* UsbDevicesContextCreate();
void UsbDeviceListAppend(USBDevicesContext* context, USBDeviceEntry* entry);
void UsbDeviceListUnlink(USBDeviceEntry* entry);
bool UsbDeviceListEmpty(const USBDevicesContext* context);

// The interest callback of one entry (refcon): on the service's termination it logs the removal,
// schedules forms_event_webcam_removed_: with the webcam's id, releases the notification and
// unlinks and frees the entry. Other messages are ignored. Main run loop.
void usb_device_interest_callback(void* refcon, io_service_t service, natural_t messageType, void* messageArgument);
