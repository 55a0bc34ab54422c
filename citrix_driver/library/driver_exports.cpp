// The only symbols the shared library exports: the plug-in factory that the bundle's
// "CFPlugInFactories" names, the client's load entry and the test controls.
#include "citrix_driver/citrix_virtual_channel.h"
#include "citrix_driver/driver_state.h"
#include "citrix_driver/library/driver_testing.h"
#include "citrix_driver/plugin_factory.h"
#include "platform/cfplugin/cf_plugin.h"
#include "platform/citrix_vc/citrix_vc.h"
#include "sdk/common/loop/iomux.h"

#define HUBLIO_EXPORT extern "C" __attribute__((visibility("default")))

HUBLIO_EXPORT void* CitrixICAFactory(CFAllocatorRef allocator, CFUUIDRef typeID)
{
    return CreateIcaPlugIn(allocator, typeID);
}

HUBLIO_EXPORT int Load(VDDRIVERTABLE* table)
{
    return VdGlueLoad(table);
}

HUBLIO_EXPORT void HublioDriverTestingSetClock(IIoMuxClock* clock)
{
    CitrixVirtualChannel* c = DriverFirstChannel();
    if (!c) return;
    c->Loop()->Lock();
    c->Loop()->SetClock(clock);
    c->Loop()->Unlock();
}

HUBLIO_EXPORT void HublioDriverTestingWake()
{
    if (CitrixVirtualChannel* c = DriverFirstChannel()) c->Wake();
}
