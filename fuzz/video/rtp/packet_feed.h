#pragma once
// Cuts fuzz input into RTP payloads for a depacketizer: per packet one control byte (bit 0:
// marker, bit 1: next timestamp, bits 2-3: sequence gap 0..3, bit 4: gap is negative), a length
// byte, then that many payload bytes (fewer at the end).
#include <cstdlib>
#include <vector>

#include "video/rtp/depacketizer.h"

struct CheckedSink : UDepacketizer {
    void FrameComplete(const byte* data, int len, u32 timestamp, bool) override
    {
        if (len <= 0 || len > Depacketizer::bufferSize) abort();
        volatile byte sum = 0;
        for (int i = 0; i < len; i++) sum = (byte)(sum + data[i]);
    }
};

inline void FeedPackets(Depacketizer* d, const uint8_t* data, size_t size)
{
    u32 ts = 0;
    size_t i = 0;
    while (i + 2 <= size) {
        byte control = data[i];
        size_t n = data[i + 1];
        i += 2;
        if (n > size - i) n = size - i;
        // An exact copy, so that a read past the payload is caught.
        std::vector<byte> payload(data + i, data + i + n);
        i += n;
        if (control & 2) ts += 3000;
        int gap = control >> 2 & 3;
        if (control & 0x10) gap = -gap;
        d->Recv(payload.data(), (int)payload.size(), ts, (i16)gap, control & 1);
        // A large frame now and then, so that the buffer's bound is reached too.
        if (control == 0xff) {
            std::vector<byte> big(65000, data[i - 1 < size ? i - 1 : 0]);
            big[0] = payload.empty() ? 0x10 : payload[0];
            for (int k = 0; k < 10; k++) d->Recv(big.data(), (int)big.size(), ts, 0, false);
        }
    }
    d->Recv(nullptr, 0, ts + 3000, 0, true);
}
