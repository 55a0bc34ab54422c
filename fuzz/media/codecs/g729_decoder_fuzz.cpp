// Decoder fed with arbitrary frames: octet payloads of any length and raw serial frames.
// Speech and SID payloads must pack back into the same octets; a decoder initialised again
// after the whole stream must decode it exactly as a fresh one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "media/codecs/g729.h"

namespace {

struct Frame {
    int16_t serial[82];
};

std::vector<Frame> Frames(const uint8_t* data, size_t size)
{
    std::vector<Frame> frames;
    size_t pos = 0;
    while (pos < size) {
        uint8_t head = data[pos++];
        Frame f;
        if (head & 0x80) {
            // Raw serial frame: sync and count as given, only the words present are valid.
            memset(f.serial, 0, sizeof(f.serial));
            size_t n = (head & 0x7F) * 2;
            if (n > sizeof(f.serial)) n = sizeof(f.serial);
            if (n > size - pos) n = size - pos;
            memcpy(f.serial, data + pos, n);
            pos += n;
            frames.push_back(f);
            continue;
        }
        int n = head % 12;  // 0..11 octets; 11 is longer than any frame
        if (size_t(n) > size - pos) n = int(size - pos);
        G729OctetsToSerial(data + pos, n, f.serial);
        if (n == 2 || n == 10) {
            uint8_t back[10];
            if (G729SerialToOctets(f.serial, back) != n || memcmp(back, data + pos, size_t(n)) != 0) abort();
        }
        pos += size_t(n);
        frames.push_back(f);
    }
    return frames;
}

void Decode(G729DecoderState* st, const std::vector<Frame>& frames, std::vector<int16_t>* pcm)
{
    pcm->clear();
    for (const Frame& f : frames) {
        int16_t out[80];
        G729Decode(st, f.serial, out);  // a count outside 0..80 is an erasure
        pcm->insert(pcm->end(), out, out + 80);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<Frame> frames = Frames(data, size);
    auto used = std::make_unique<G729DecoderState>();
    auto fresh = std::make_unique<G729DecoderState>();
    G729DecoderInit(used.get());
    G729DecoderInit(fresh.get());
    std::vector<int16_t> first, again, reference;
    Decode(used.get(), frames, &first);
    G729DecoderInit(used.get());
    Decode(used.get(), frames, &again);
    Decode(fresh.get(), frames, &reference);
    if (again != reference || first != reference) abort();
    return 0;
}
