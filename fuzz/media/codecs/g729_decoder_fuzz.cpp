// Decoder fed with arbitrary frames: octet payloads of any length and raw serial frames.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "media/codecs/g729.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto st = std::make_unique<G729DecoderState>();
    G729DecoderInit(st.get());
    int16_t pcm[80];
    size_t pos = 0;
    while (pos < size) {
        uint8_t head = data[pos++];
        int16_t serial[82];
        if (head & 0x80) {
            // Raw serial frame: sync and count as given, only the words present are valid.
            int16_t words[82] = {};
            size_t n = (head & 0x7F) * 2;
            if (n > sizeof(words))
                n = sizeof(words);
            if (n > size - pos)
                n = size - pos;
            memcpy(words, data + pos, n);
            pos += n;
            G729Decode(st.get(), words, pcm);  // a count outside 0..80 is an erasure
            continue;
        }
        int n = head % 12;  // 0..11 octets; 11 is longer than any frame
        if (size_t(n) > size - pos)
            n = int(size - pos);
        G729OctetsToSerial(data + pos, n, serial);
        pos += size_t(n);
        G729Decode(st.get(), serial, pcm);
    }
    return 0;
}
