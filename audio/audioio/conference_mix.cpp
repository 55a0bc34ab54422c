#include "audio/audioio/conference_mix.h"

namespace {

i16 Saturate(i32 v)
{
    return static_cast<i16>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

}  // namespace

void ConferenceMix::Start(const i16* local, unsigned samples)
{
    count = samples < kCapacity ? samples : kCapacity;
    for (unsigned n = 0; n < count; n++) total[n] = local ? local[n] : 0;
}

void ConferenceMix::Add(const i16* part)
{
    for (unsigned n = 0; n < count; n++) total[n] += part[n];
}

void ConferenceMix::Result(i16* out) const
{
    for (unsigned n = 0; n < count; n++) out[n] = Saturate(total[n]);
}

void ConferenceMix::Without(const i16* part, i16* out) const
{
    for (unsigned n = 0; n < count; n++) out[n] = Saturate(total[n] - part[n]);
}
