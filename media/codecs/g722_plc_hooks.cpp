#include "media/codecs/g722_plc_hooks.h"

#include "media/codecs/basic_op_g191.h"
#include "media/codecs/g722_plc.h"

using namespace basic_op::g191;

namespace {

const i16 kScaleSteps[8] = {1, 81, 161, 241, 321, 401, 481, 561};

}  // namespace

i16 G722PlcNeutralScale(i16 nbh, G722PlcState*, i16, i16, i16) { return nbh; }

i16 G722PlcNeutralPass(i16 x, G722PlcState*, i16) { return x; }

// Holds the high-band log scale factor under a ceiling that rises with every good frame, so
// the high band comes back gradually after a loss in a quiet high band.
i16 G722PlcHighScaleHook(i16 nbh, G722PlcState*, i16 a, i16 b, i16 n)
{
    Word16 ceiling = saturate(Word32(b) + Word32(a) * kScaleSteps[n < 0 ? 0 : (n > 7 ? 7 : n)]);
    return nbh > ceiling ? ceiling : nbh;
}

i16 G722PlcHighPass(i16 x, G722PlcState* plc, i16 which) { return G722PlcHighPassStep(x, plc, which); }

i16 G722PlcHighPassTrack(i16 x, G722PlcState* plc, i16 which)
{
    G722PlcHighPassStep(x, plc, which);
    return x;
}
