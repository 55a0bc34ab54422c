#pragma once
// Sub-band ADPCM encoders and decoders, inline: each runs once per sample pair.
#include "media/codecs/g722_blocks.h"
#include "media/codecs/g722_plc_hooks.h"

void G722ResetLowBand(G722State* s);
void G722ResetHighBand(G722State* s);

inline i16 G722LowBandEncode(i16 xl, bool reset, G722State* s)
{
    using namespace basic_op::g191;
    if (reset) {
        G722ResetLowBand(s);
        return 0;
    }
    Word16 il = G722QuantizeLow(sub(xl, s->sl), s->detl);
    s->dlt[0] = G722InvQuantLow(il, s->detl);
    s->nbl = G722LogScaleLow(il, s->nbl);
    s->detl = G722ScaleLow(s->nbl);
    s->plt[0] = add(s->dlt[0], s->szl);
    s->rlt[0] = add(s->sl, s->dlt[0]);
    G722Adapt(G722LowPredictor(s), kG722Pole1Limit);
    return il;
}

inline i16 G722HighBandEncode(i16 xh, bool reset, G722State* s)
{
    using namespace basic_op::g191;
    if (reset) {
        G722ResetHighBand(s);
        return 0;
    }
    Word16 ih = G722QuantizeHigh(sub(xh, s->sh), s->deth);
    s->dh[0] = G722InvQuantHigh(ih, s->deth);
    s->nbh = G722LogScaleHigh(ih, s->nbh);
    s->deth = G722ScaleHigh(s->nbh);
    s->ph[0] = add(s->dh[0], s->szh);
    s->rh[0] = add(s->sh, s->dh[0]);
    G722Adapt(G722HighPredictor(s), kG722Pole1Limit);
    return ih;
}

inline i16 G722LowBandDecode(i16 ilr, i16 mode, bool reset, G722State* s, i16 pole1Limit)
{
    using namespace basic_op::g191;
    if (reset) {
        G722ResetLowBand(s);
        return 0;
    }
    Word16 dl = G722InvQuantLowMode(ilr, s->detl, mode);
    Word16 yl = G722Limit(add(s->sl, dl));
    s->dlt[0] = G722InvQuantLow(ilr, s->detl);
    s->nbl = G722LogScaleLow(ilr, s->nbl);
    s->detl = G722ScaleLow(s->nbl);
    s->plt[0] = add(s->dlt[0], s->szl);
    s->rlt[0] = add(s->sl, s->dlt[0]);
    G722Adapt(G722LowPredictor(s), pole1Limit);
    return yl;
}

inline i16 G722HighBandDecode(i16 ih, bool reset, G722State* s, G722PlcState* plc, G722ScaleHook scaleHook,
                       G722HighPassHook highPassHook, i16 a, i16 b, i16 n)
{
    using namespace basic_op::g191;
    if (reset) {
        G722ResetHighBand(s);
        return 0;
    }
    s->dh[0] = G722InvQuantHigh(ih, s->deth);
    // The neutral hooks are skipped rather than called: this is the path of every sample.
    Word16 nbh = G722LogScaleHigh(ih, s->nbh);
    s->nbh = scaleHook == G722PlcNeutralScale ? nbh : scaleHook(nbh, plc, a, b, n);
    s->deth = G722ScaleHigh(s->nbh);
    s->ph[0] = add(s->dh[0], s->szh);
    s->rh[0] = add(s->sh, s->dh[0]);
    if (highPassHook == G722PlcHighPassTrack) {
        // Tracking only, the common case once a loss is past: inline, the signals unchanged.
        G722PlcHighPassStep(s->ph[0], plc, 1);
        G722PlcHighPassStep(s->rh[0], plc, 0);
    } else if (highPassHook != G722PlcNeutralPass) {
        s->ph[0] = highPassHook(s->ph[0], plc, 1);
        s->rh[0] = highPassHook(s->rh[0], plc, 0);
    }
    Word16 yh = G722Limit(s->rh[0]);
    G722Adapt(G722HighPredictor(s), kG722Pole1Limit);
    return yh;
}
