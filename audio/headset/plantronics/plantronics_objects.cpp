#include "audio/headset/plantronics/plantronics_objects.h"

#include "audio/headset/plantronics/plantronics_headset_provider.h"

void PlantronicsContact::Set(wchar_t (&field)[capacity], const wchar_t* text)
{
    int n = 0;
    while (text && n < capacity - 1 && text[n]) {
        field[n] = text[n];
        n++;
    }
    field[n] = 0;
}

// The sinks run on the SDK's threads.

bool PlantronicsSessionManagerEvents::onCallStateChanged(SpokesCallStateArgs* args)
{
    PlantronicsHeadsetProvider* p = PlantronicsHeadsetProvider::instance;
    if (p && args) p->WriteCallState(args->deviceState, args->eventKind, args->callId, args->devicePath);
    return true;
}

bool PlantronicsSessionManagerEvents::onDeviceStateChanged(SpokesDeviceStateArgs* args)
{
    PlantronicsHeadsetProvider* p = PlantronicsHeadsetProvider::instance;
    if (p && args)
        p->WriteCallState(SPOKES_NO_STATE, args->attached == 1 ? SPOKES_DEVICE_ARRIVED : SPOKES_DEVICE_REMOVED, 0,
                          args->devicePath);
    return true;
}

bool PlantronicsCallEvents::onCallStateChanged(SpokesCallStateArgs* args)
{
    return PlantronicsSessionManagerEvents().onCallStateChanged(args);
}
