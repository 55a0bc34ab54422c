#pragma once
// The first-match callback of the USB watch (refcon: the USBDevicesContext): reads each new
// device, keeps and reports those with a video-control interface, logs the others. Main run loop.
#include "platform/iokit/iokit.h"

void usb_device_added_callback(void* refcon, io_iterator_t iterator);
