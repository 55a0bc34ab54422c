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

i32 G722Encode(const i16* pcm, u8* codes, i32 n, G722State* s)
{
    for (i32 i = 0; i < n / 2; i++) {
        i16 xl, xh;
        G722Qmf(pcm[2 * i], pcm[2 * i + 1], &xl, &xh, s->qmfTxDelay);
        Word16 il = G722LowBandEncode(xl, false, s);
        Word16 ih = G722HighBandEncode(xh, false, s);
        codes[i] = u8(add(shl(ih, 6), il) & 0xFF);
    }
    return n / 2;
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
