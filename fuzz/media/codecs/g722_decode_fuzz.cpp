// The G.722 decoder on received octets: every input byte after the first is one octet; bytes
// of the first byte's value mark lost octets, so loss bursts, recoveries and mode changes come
// in any order and length.
#include <cstdlib>
#include <memory>

#include "media/codecs/g722.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    u8 lostMarker = data[0];
    auto d = std::make_unique<G722DecoderState>();
    G722DecoderInit(d.get(), (lostMarker & 1) != 0);
    for (size_t i = 1; i < size; i++) {
        i16 out[2];
        if (data[i] == lostMarker) {
            G722ConcealByte(d.get(), out);
        } else {
            // Mode changes now and then, from the octet's own bits.
            i16 mode = (data[i] & 0x3F) == 0x3F ? i16(1 + (data[i] >> 6) % 3) : d->mode;
            if (G722DecodeByte(d.get(), mode, data[i], out) != 0)
                abort();
        }
        if (i <= size_t(d->frameLen) && (out[0] != 0 || out[1] != 0))
            abort();  // the first frame out is always silence
        if (d->pos < 0 || d->pos >= d->frameLen || d->plc.pitch < 40 || d->plc.pitch > 265)
            abort();
    }
    return 0;
}
