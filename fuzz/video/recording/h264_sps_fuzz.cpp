// Recorded H.264 access units are outside input: the SPS and slice header reader stays inside
// the unit and gives whole-macroblock sizes, and the MP4 container built on it emits fragments
// made of boxes that fill them exactly.
#include <cstdlib>
#include <vector>

#include "sdk/common/wire/byte_order.h"
#include "video/recording/h264_headers.h"
#include "video/recording/mp4_container.h"

namespace {

struct Sink : UMediaContainer {
    void ContainerSample(const byte* data, u32 len) override
    {
        size_t at = 0;
        while (at < len) {
            if (len - at < 8) abort();
            u32 size = GetBe32(data + at);
            if (size < 8 || size > len - at) abort();
            at += size;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The unit alone in a buffer of its own size, so that a read past it is seen.
    std::vector<byte> nal(data, data + size);
    H264SequenceInfo info;
    if (DecodeSps(nal.data(), nal.size(), &info) && (info.width <= 0 || info.height <= 0 || info.width % 16 ||
                                                      info.height % 16))
        abort();
    u32 firstMb = 0;
    int type = DecodeSliceType(nal.data(), nal.size(), &firstMb);
    if (type < -1 || type > 4) abort();

    // The input as the SPS of a stream, then as a slice of it.
    std::vector<byte> au = {0, 0, 0, 1, 0x67};
    au.insert(au.end(), data, data + size);
    au.insert(au.end(), {0, 0, 1, 0x68, 0xCE, 0x38, 0x80, 0, 0, 1, 0x65});
    au.insert(au.end(), data, data + size);
    std::vector<byte> slice = {0, 0, 1, 0x41};
    slice.insert(slice.end(), data, data + size);
    Sink sink;
    MP4Container c(&sink, nullptr);
    c.PutSample(au.data(), (int)au.size(), 1000);
    c.PutSample(slice.data(), (int)slice.size(), 4000);
    c.PutSample(slice.data(), (int)slice.size(), 7000);
    return 0;
}
