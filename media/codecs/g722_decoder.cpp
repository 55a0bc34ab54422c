// The codec channel's decoder: octets are collected into frames, and every complete frame is
// decoded (or concealed) at once, so the output runs one frame behind.
#include <cstring>

#include "media/codecs/g722.h"

namespace {

void Step(G722DecoderState* d, i16 out[2])
{
    out[0] = d->frameOut[2 * d->pos];
    out[1] = d->frameOut[2 * d->pos + 1];
    if (++d->pos < d->frameLen)
        return;
    d->pos = 0;
    G722PlcDecode(d->frameIn, d->frameOut, 1, i16(2 * d->frameLen), &d->decoder, &d->plc, d->frameLost);
    d->frameLost = false;
}

}  // namespace

void G722DecoderInit(G722DecoderState* d, bool longFrames)
{
    d->mode = 1;
    d->frameLost = false;
    d->frameLen = longFrames ? 160 : 80;
    d->pos = 0;
    memset(d->frameIn, 0, sizeof(d->frameIn));
    memset(d->frameOut, 0, 2 * d->frameLen * sizeof(i16));
    G722DecoderReset(&d->decoder);
    G722PlcReset(&d->plc);
}

int G722DecodeByte(G722DecoderState* d, i16 mode, u8 octet, i16 out[2])
{
    if (mode != d->mode) {
        d->mode = mode;
        if (d->pos != 0)
            d->frameLost = true;
    }
    d->frameIn[d->pos] = octet;
    Step(d, out);
    return 0;
}

void G722ConcealByte(G722DecoderState* d, i16 out[2])
{
    d->frameLost = true;
    Step(d, out);
}
