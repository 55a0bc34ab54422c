#include "sdk/common/crypto/uuid.h"

#include "sdk/common/crypto/random.h"

void GenerateUuid(byte out[16])
{
    random_bytes(out, 16);
    out[6] = (byte)((out[6] & 0x0F) | 0x40); // version 4
    out[8] = (byte)((out[8] & 0x3F) | 0x80); // RFC 4122 variant
}
