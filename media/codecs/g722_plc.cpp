#include "media/codecs/g722_plc.h"

#include <cstring>

#include "media/codecs/g722_plc_internal.h"

void G722PlcReset(G722PlcState* p)
{
    memset(p, 0, sizeof(*p));
    p->lpc[0] = p->lpcPrev[0] = 4096;
    p->pitch = 50;
    for (i16& h : p->pitchHistory)
        h = 50;
    p->goodCount = 9;
    p->lowLevel = 1024;
    p->decimExp = 31;
    p->coarsePitch = 12 * 8;
}

i16 G722PlcDecode(const i16* octets, i16* out, i16, i16 nSamples, G722State* dec, G722PlcState* p, bool lost)
{
    for (int b = 0; b + kG722PlcFrame <= nSamples; b += kG722PlcFrame) {
        const i16* codes = octets + b / 2;
        if (lost) {
            G722PlcConceal(p, dec, out + b);
            continue;
        }
        bool first = p->lostCount > 0;
        if (first)
            G722PlcResync(p, dec, codes);
        i16* frame = p->history + kG722PlcHistory;
        G722PlcDecodeFrame(p, dec, codes, frame);
        if (first)
            G722PlcScaleMemories(dec, false);
        G722PlcPostFrame(p, frame);
        memcpy(out + b, frame, kG722PlcFrame * sizeof(i16));
        G722PlcAnalyze(p, true);
    }
    return nSamples;
}
