// The only symbols the shared library exports: the client's load entry and the test controls.
#include "citrix_driver/citrix_virtual_channel.h"
#include "citrix_driver/driver_state.h"
#include "citrix_driver/library/driver_testing.h"
#include "platform/citrix_vc/citrix_vc.h"
#include "sdk/common/loop/iomux.h"

#define HUBLIO_EXPORT extern "C" __attribute__((visibility("default")))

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
