#include "sdk/common/crypto/des_key.h"

void des_key_spread56(const byte* in7, byte* out8)
{
    out8[0] = in7[0];
    for (int i = 1; i < 7; i++) out8[i] = (byte)((in7[i - 1] << (8 - i)) | (in7[i] >> i));
    out8[7] = (byte)(in7[6] << 1);
}
