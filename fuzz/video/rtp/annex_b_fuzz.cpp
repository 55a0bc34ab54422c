// Received H.264 access units are outside input: every unit lies inside the stream, the units do
// not overlap, come in order and hold no start code.
#include <cstdlib>
#include <vector>

#include "video/rtp/annex_b.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<byte> copy(data, data + size);
    const byte* begin = copy.data();
    const byte* end = begin + size;
    AnnexBSplitter split(begin, size);
    const byte* unit;
    size_t len;
    const byte* last = begin;
    while (split.Next(&unit, &len)) {
        if (unit < last || unit + len > end) abort();
        for (size_t i = 0; i + 3 <= len; i++)
            if (unit[i] == 0 && unit[i + 1] == 0 && unit[i + 2] == 1) abort();
        last = unit + len;
    }
    return 0;
}
