#include "media/rtp/rfc4571_framing.h"

#include <algorithm>
#include <cstring>

#include "sdk/common/wire/byte_order.h"

int Rfc4571Reader::Next(const byte* data, size_t len, size_t* used, const byte** frame, size_t* frameLen)
{
    *used = 0;
    *frame = nullptr;
    *frameLen = 0;
    if (broken) return -1;
    size_t pos = 0;
    while (pos < len) {
        if (headHave < 2) {
            head[headHave++] = data[pos++];
            if (headHave < 2) continue;
            need = GetBe16(head);
            have = 0;
            if (need > RFC4571_MAX_FRAME) {
                broken = true;
                *used = pos;
                return -1;
            }
            if (need == 0) headHave = 0;
            continue;
        }
        size_t n = std::min(need - have, len - pos);
        memcpy(buf + have, data + pos, n);
        have += n;
        pos += n;
        if (have == need) {
            headHave = 0;
            *used = pos;
            *frame = buf;
            *frameLen = need;
            return 1;
        }
    }
    *used = pos;
    return 0;
}

bool Rfc4571Write(ByteWriter& w, const byte* packet, size_t len)
{
    if (len > 0xFFFF) return w.Fail();
    w.Write16((u16)len);
    return w.WriteBytes(packet, len);
}
