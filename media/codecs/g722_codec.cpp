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

struct ReversedQmf {
    i16 sum[24];
    i16 diff[24];
};

const ReversedQmf& QmfReversed()
{
    static const ReversedQmf r = [] {
        ReversedQmf q;
        for (int i = 0; i < 24; i++) {
            q.sum[i] = g722::kQmfCoef[23 - i];
            q.diff[i] = g722::kQmfCoefAlternating[23 - i];
        }
        return q;
    }();
    return r;
}

}  // namespace

// The filter bank reads a line in time order (the 22 samples it still needs from before, then
// the block) instead of shifting its delay line at every pair; the delay line is rebuilt once
// at the end of each block. It filters the whole block before the sub-band coders run: its
// loop has no dependency from one pair to the next. The state and the codes are worked on in
// locals: a store through `codes` could alias the caller's state and would force it to be
// reloaded after every pair.
i32 G722Encode(const i16* pcm, u8* codes, i32 n, G722State* s)
{
    const ReversedQmf& q = QmfReversed();
    G722State st = *s;
    i16 line[22 + kLineBlock];
    i16 xl[kLineBlock / 2], xh[kLineBlock / 2];
    u8 block[kLineBlock / 2];
    const i32 pairs = n / 2;
    for (i32 done = 0; done < pairs;) {
        const i32 count = pairs - done < kLineBlock / 2 ? pairs - done : kLineBlock / 2;
        for (int j = 0; j < 22; j++)
            line[j] = st.qmfTxDelay[21 - j];
        memcpy(line + 22, pcm + 2 * done, size_t(2 * count) * sizeof(i16));
        for (i32 i = 0; i < count; i++)
            G722QmfWindow(line + 2 * i, q.sum, q.diff, &xl[i], &xh[i]);
        for (i32 i = 0; i < count; i++) {
            Word16 il = G722LowBandEncode(xl[i], false, &st);
            Word16 ih = G722HighBandEncode(xh[i], false, &st);
            block[i] = u8(((ih << 6) + il) & 0xFF);
        }
        for (int j = 0; j < 24; j++)
            st.qmfTxDelay[j] = line[22 + 2 * count - 1 - j];
        memcpy(codes + done, block, size_t(count));
        done += count;
    }
    *s = st;
    return pairs;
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
