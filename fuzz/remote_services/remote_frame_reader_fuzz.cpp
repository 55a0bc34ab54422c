// The frame reader on a stream cut into reads of sizes the input chooses (its first bytes): the
// frames it delivers must be exactly those of a plain walk over the whole stream, up to the
// first length beyond the limit, where it must refuse.
#include <cstdint>
#include <cstring>
#include <vector>

#include "remote_services/frame/remote_frame.h"
#include "remote_services/frame/remote_frame_reader.h"

namespace {

using Bytes = std::vector<byte>;

struct Collector : URemoteFrameReader {
    void RemoteFrameReceived(u8 type, byte* frame, size_t size) override
    {
        if (size < remoteFrameHeaderSize || frame[4] != type) __builtin_trap();
        frames.emplace_back(frame, frame + size);
    }
    std::vector<Bytes> frames;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    const uint8_t* cuts = data;  // four read sizes, used in turn (0 stands for 1)
    const byte* stream = data + 4;
    size_t len = size - 4;

    std::vector<Bytes> expected;
    bool refused = false;
    for (size_t at = 0; len - at >= remoteFrameHeaderSize;) {
        u32 body = (u32)stream[at] << 24 | (u32)stream[at + 1] << 16 | (u32)stream[at + 2] << 8 | stream[at + 3];
        if (body > remoteFrameMaxBody) {
            refused = true;
            break;
        }
        if (len - at - remoteFrameHeaderSize < body) break;
        expected.emplace_back(stream + at, stream + at + remoteFrameHeaderSize + body);
        at += remoteFrameHeaderSize + body;
    }

    RemoteFrameReader reader;
    Collector out;
    bool ok = true;
    for (size_t at = 0, i = 0; at < len && ok; i++) {
        size_t n = cuts[i % 4] ? cuts[i % 4] : 1;
        if (n > len - at) n = len - at;
        if (n > reader.FreeSize()) n = reader.FreeSize();
        memcpy(reader.Free(), stream + at, n);
        at += n;
        ok = reader.Received(n, &out);
    }
    if (ok == refused || out.frames != expected) __builtin_trap();
    return 0;
}
