#include "media/codecs/g722_plc_hooks.h"

i16 G722PlcNeutralScale(i16 nbh, G722PlcState*, i16, i16, i16) { return nbh; }

i16 G722PlcNeutralPass(i16 x, G722PlcState*, i16) { return x; }
