// Serial bit format of G.729 frames and its octet form for RTP.
#include "media/codecs/g729_internal.h"

namespace g729 {

namespace {

constexpr Word16 kRateSpeech = 80;
constexpr Word16 kRateSid = 16;  // 15 SID bits and a zero bit (octet aligned)

Word16* WriteBits(Word16 value, int bits, Word16* out)
{
    for (int i = bits - 1; i >= 0; i--)
        *out++ = ((value >> i) & 1) ? kBitOne : kBitZero;
    return out;
}

Word16 ReadBits(int bits, const Word16*& in)
{
    Word16 value = 0;
    for (int i = 0; i < bits; i++)
        value = Word16((value << 1) | (*in++ == kBitOne ? 1 : 0));
    return value;
}

}  // namespace

void G729Prm2Bits(const Word16* prm, Word16* bits)
{
    *bits++ = kSyncWord;
    switch (prm[0]) {
    case 1:
        *bits++ = kRateSpeech;
        for (int i = 0; i < kPrmSize; i++)
            bits = WriteBits(prm[i + 1], kG729SpeechBits[i], bits);
        break;
    case 2:
        *bits++ = kRateSid;
        for (int i = 0; i < 4; i++)
            bits = WriteBits(prm[i + 1], kG729SidBits[i], bits);
        *bits = kBitZero;
        break;
    default:
        *bits = 0;
        break;
    }
}

// prm[0] is left to the caller (bad-frame indicator); prm[1] is the frame type.
void G729Bits2Prm(const Word16* bits, Word16* prm)
{
    Word16 count = bits[1];
    const Word16* in = bits + 2;
    if (count == kRateSpeech) {
        prm[1] = 1;
        for (int i = 0; i < kPrmSize; i++)
            prm[i + 2] = ReadBits(kG729SpeechBits[i], in);
    } else if (count == kRateSid) {
        prm[1] = 2;
        for (int i = 0; i < 4; i++)
            prm[i + 2] = ReadBits(kG729SidBits[i], in);
    } else {
        prm[1] = 0;
    }
}

}  // namespace g729

using namespace g729;

int G729SerialToOctets(const int16_t* serial, uint8_t* octets)
{
    int count = serial[1];
    if (count != 80 && count != 16)
        return 0;
    for (int o = 0; o < count / 8; o++) {
        uint8_t v = 0;
        for (int b = 0; b < 8; b++)
            v = uint8_t((v << 1) | ((serial[2 + o * 8 + b] & 0x80) ? 1 : 0));
        octets[o] = v;
    }
    return count / 8;
}

void G729OctetsToSerial(const uint8_t* octets, int n, int16_t* serial)
{
    serial[0] = kSyncWord;
    if (n < 0 || n > 10) {
        // Too long for a frame: an erasure.
        serial[1] = 80;
        for (int i = 0; i < 80; i++)
            serial[2 + i] = 0;
        return;
    }
    serial[1] = int16_t(8 * n);
    for (int o = 0; o < n; o++)
        for (int b = 0; b < 8; b++)
            serial[2 + o * 8 + b] = ((octets[o] >> (7 - b)) & 1) ? kBitOne : kBitZero;
}
