#pragma once
// Sub-band ADPCM blocks (the Recommendation's block names in the comments) and the two
// sub-band encoders and decoders built from them.
#include "media/codecs/g722_blocks.h"

void G722ResetLowBand(G722State* s);
void G722ResetHighBand(G722State* s);

i16 G722LowBandEncode(i16 xl, bool reset, G722State* s);
i16 G722HighBandEncode(i16 xh, bool reset, G722State* s);
i16 G722LowBandDecode(i16 ilr, i16 mode, bool reset, G722State* s, i16 pole1Limit);
i16 G722HighBandDecode(i16 ih, bool reset, G722State* s, G722PlcState* plc, G722ScaleHook scaleHook,
                       G722HighPassHook highPassHook, i16 a, i16 b, i16 n);

