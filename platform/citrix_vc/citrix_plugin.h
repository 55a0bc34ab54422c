#pragma once
// How the client finds a virtual-channel driver bundle: the plug-in type it asks each factory
// for and the interface through which it gets the driver's load entry.
#include "platform/cfplugin/cf_plugin.h"
#include "platform/citrix_vc/citrix_vc.h"

#define kIcaPlugInTypeID                                                                             \
    CFUUIDGetConstantUUIDWithBytes(kCFAllocatorDefault, 0x73, 0xFF, 0x95, 0x7C, 0x44, 0xD1, 0x11, 0xD7, \
                                   0xBE, 0x00, 0x00, 0x03, 0x93, 0x63, 0x2E, 0x08)
#define kIcaPlugInInterfaceID                                                                        \
    CFUUIDGetConstantUUIDWithBytes(kCFAllocatorDefault, 0x8C, 0x4B, 0x97, 0xF3, 0x44, 0xD1, 0x11, 0xD7, \
                                   0x9F, 0xA8, 0x00, 0x03, 0x93, 0x63, 0x2E, 0x08)

struct IcaPlugInInterface {
    IUNKNOWN_C_GUTS;
    PVDLOADPROC (*GetLoadEntry)(void* thisPointer);
    void (*Unused)(void* thisPointer);
};

// What an instance of the plug-in type points at first.
struct IcaPlugInObject {
    IcaPlugInInterface* interface;
};
