// The event ring's reader and the Jabra provider's event handling over any ring contents: the
// input is split into events at 0xFF bytes, each committed as written, then served; the reader
// must stay inside what was committed and the handling must not fault.
#include <cstddef>
#include <cstdint>

#include "audio/headset/jabra/jabra_headset_provider.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static JabraHeadsetProvider* provider = new JabraHeadsetProvider;
    HeadsetEventRing& ring = provider->ring;
    provider->ring.Begin();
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
    u32 end = ring.CommittedEnd();
    if (ring.Pending(end)) __builtin_trap();
    return 0;
}
