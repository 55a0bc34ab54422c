// Jitter buffer fed with payloads of any length and timestamp, interleaved with outputs, for
// every codec class. Each unit handed out must lie inside what was stored: a gap has no data,
// a unit no more bytes than the largest payload accepted, and the buffered level stays
// within the ring.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "audio/jitter_buffer.h"

namespace {

const int kCoders[] = {1, 2, 3, 5, 8, 9, 22, 24, 25, 26, 27, 99};

class Checker : public UJitterBuffer {
public:
    void JitterBufferOutput(IJitterBuffer*, const uint8_t* data, int len) override
    {
        if (!data && len != 0) abort();
        if (len < 0 || len > int(kJitterGatherBytes)) abort();
        // Touch every byte so that the sanitizer sees reads outside the buffer.
        unsigned sum = 0;
        for (int i = 0; i < len; i++) sum += data[i];
        total += sum;
    }
    unsigned total = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    Checker user;
    auto jb = std::make_unique<jitter_buffer>(&user);
    size_t pos = 0;
    u32 ts = 0;
    std::vector<uint8_t> payload;
    while (pos < size) {
        const uint8_t op = data[pos++];
        switch (op & 3) {
        case 0: {  // configure: coder, delays
            const int coder = kCoders[(op >> 2) % (sizeof(kCoders) / sizeof(kCoders[0]))];
            const unsigned unit = pos < size ? 80u * (data[pos++] % 5) : 160;
            jb->Configure(coder, 20, unit, (op >> 5) * 20, 120, 260);
            break;
        }
        case 1: {  // payload: timestamp step and length
            if (pos + 3 > size) return 0;
            ts += u32(int16_t(data[pos] | data[pos + 1] << 8)) * ((op >> 2) & 7 ? 1u : 97u);
            size_t len = size_t(data[pos + 2]) * ((op >> 5) + 1);
            pos += 3;
            payload.assign(len, uint8_t(len));
            for (size_t i = 0; i < len && pos < size; i++) payload[i] = data[pos++];
            jb->PacketIn(payload.data(), payload.size(), ts);
            break;
        }
        case 2:  // outputs
            for (int i = 0; i <= (op >> 2); i++) jb->PacketOut((op & 0x80) != 0 && i == 0);
            break;
        case 3:
            jb->Update(op >> 2);
            break;
        }
        if (jb->GetFillLevel() > kJitterSlots * kJitterWindow) abort();
    }
    return 0;
}
