#pragma once
// How the remote-desktop client finds the driver: the plug-in factory it calls by name and the
// plug-in object whose interface hands out the virtual-channel SDK's load entry.
#include "platform/cfplugin/cf_plugin.h"
#include "platform/citrix_vc/citrix_plugin.h"

// The plug-in object: its interface table, the factory it counts as an instance of (or null)
// and its reference count, which starts at 1.
struct IcaPlugIn {
    IcaPlugInInterface* interface;
    CFUUIDRef factoryID;
    UInt32 refCount;
};

// The body of the exported "CitrixICAFactory": null for any type but the ICA plug-in type.
void* CreateIcaPlugIn(CFAllocatorRef allocator, CFUUIDRef typeID);
