#include "media/codecs/g722_band.h"

#include <cstring>

namespace {

void ClearPredictor(const G722Predictor& p)
{
    memset(p.a, 0, 3 * sizeof(i16));
    memset(p.b, 0, 7 * sizeof(i16));
    memset(p.d, 0, 7 * sizeof(i16));
    memset(p.p, 0, 3 * sizeof(i16));
    memset(p.r, 0, 3 * sizeof(i16));
    *p.sp = *p.sz = *p.s = 0;
}

}  // namespace

void G722ResetLowBand(G722State* s)
{
    ClearPredictor(G722LowPredictor(s));
    s->detl = 32;
    s->nbl = 0;
}

void G722ResetHighBand(G722State* s)
{
    ClearPredictor(G722HighPredictor(s));
    s->deth = 8;
    s->nbh = 0;
}
