// The event ring's reader and the Jabra, Yealink and Plantronics providers' event handling over any ring
// contents: the input is split into events at 0xFF bytes, each committed as written, then served;
// the reader must stay inside what was committed and the handling must not fault.
#include <cstddef>
#include <cstdint>

#include "audio/headset/jabra/jabra_headset_provider.h"
#include "audio/headset/plantronics/plantronics_headset_provider.h"
#include "audio/headset/yealink/yealink_headset_provider.h"

namespace {

template <class Provider>
void Serve(Provider* provider, const uint8_t* data, size_t size)
{
    HeadsetEventRing& ring = provider->ring;
    ring.Begin();
    for (size_t i = 0; i < size; i++) {
        if (data[i] == 0xFF) {
            ring.Commit();
            ring.Begin();
        } else {
            ring.Put8(data[i]);
        }
    }
    ring.Commit();
    provider->ProcessEvents();
    if (ring.Pending(ring.CommittedEnd())) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static JabraHeadsetProvider* jabra = new JabraHeadsetProvider;
    static YealinkHeadsetProvider* yealink = new YealinkHeadsetProvider;
    static PlantronicsHeadsetProvider* plantronics = new PlantronicsHeadsetProvider;
    Serve(jabra, data, size);
    Serve(yealink, data, size);
    Serve(plantronics, data, size);
    return 0;
}
