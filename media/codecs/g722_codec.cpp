#include <cstring>

#include "media/codecs/basic_op_g191.h"
#include "media/codecs/g722.h"

using namespace basic_op::g191;

void G722EncoderReset(G722State* s)
{
    memset(s->qmfTxDelay, 0, sizeof(s->qmfTxDelay));
    G722LowBandEncode(0, true, s);
    G722HighBandEncode(0, true, s);
}

namespace {

constexpr i32 kLineBlock = 320;  // samples filtered per pass over the line

// The filter banks read a line in time order (the 22 samples they still need from the delay
// line, then the block) instead of shifting their delay line at every pair; the delay line is
// rebuilt once at the end of each block. The delay lines are kept newest first.
void LineStart(const i16 delay[24], i16 line[22])
{
    for (int j = 0; j < 22; j++)
        line[j] = delay[21 - j];
}

void LineEnd(const i16* line, i32 count, i16 delay[24])
{
    for (int j = 0; j < 24; j++)
        delay[j] = line[22 + 2 * count - 1 - j];
}

}  // namespace

// The filter bank filters the whole block before the sub-band coders run: its loop has no
// dependency from one pair to the next. The state and the codes are worked on in locals: a
// store through `codes` could alias the caller's state and would force it to be reloaded after
// every pair.
i32 G722Encode(const i16* pcm, u8* codes, i32 n, G722State* s)
{
    G722State st = *s;
    i16 line[22 + kLineBlock];
    i16 xl[kLineBlock / 2], xh[kLineBlock / 2];
    u8 block[kLineBlock / 2];
    const i32 pairs = n / 2;
    for (i32 done = 0; done < pairs;) {
        const i32 count = pairs - done < kLineBlock / 2 ? pairs - done : kLineBlock / 2;
        LineStart(st.qmfTxDelay, line);
        memcpy(line + 22, pcm + 2 * done, size_t(2 * count) * sizeof(i16));
        for (i32 i = 0; i < count; i++)
            G722QmfWindow(line + 2 * i, &xl[i], &xh[i]);
        for (i32 i = 0; i < count; i++) {
            Word16 il = G722LowBandEncode(xl[i], false, &st);
            Word16 ih = G722HighBandEncode(xh[i], false, &st);
            block[i] = u8(((ih << 6) + il) & 0xFF);
        }
        LineEnd(line, count, st.qmfTxDelay);
        memcpy(codes + done, block, size_t(count));
        done += count;
    }
    *s = st;
    return pairs;
}

// Each pair adds its sum and then its difference to the line, as the delay line takes them.
void G722QmfRxBlock(const i16* rl, const i16* rh, i32 count, i16* out, G722State* st)
{
    i16 line[22 + kLineBlock];
    LineStart(st->qmfRxDelay, line);
    for (i32 i = 0; i < count; i++) {
        line[22 + 2 * i] = add(rl[i], rh[i]);
        line[23 + 2 * i] = sub(rl[i], rh[i]);
    }
    for (i32 i = 0; i < count; i++) {
        Word32 s, d;
        g722::QmfWindow(line + 2 * i, &s, &d);
        g722::QmfRxOutputs(s, d, &out[2 * i], &out[2 * i + 1]);
    }
    LineEnd(line, count, st->qmfRxDelay);
}

void G722DecoderReset(G722State* s)
{
    memset(s->qmfRxDelay, 0, sizeof(s->qmfRxDelay));
    G722LowBandDecode(0, 1, true, s, kG722Pole1Limit);
    G722HighBandDecode(0, true, s, nullptr, G722PlcNeutralScale, G722PlcNeutralPass, 0, 0, 0);
}

void G722EncoderInit(G722State* s) { G722EncoderReset(s); }

u8 G722EncodePair(G722State* s, const i16 pcm[2])
{
    u8 code;
    G722Encode(pcm, &code, 2, s);
    return code;
}
