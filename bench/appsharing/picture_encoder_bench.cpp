// Blocks encoded per second: our path (differencing, narrowing, the coding choice, numbering and
// the updates) against the same rectangles coded by libimagequant, libpng and libjpeg-turbo
// called directly, in the same run. The reference does not difference; its rectangles come
// from our differencing, done once beforehand. The reference is no peer but the libraries our
// path is built on: the gap is our overhead (or the work the reference leaves out), not a lead.
#include <benchmark/benchmark.h>

#include "appsharing/picture_encoder.h"
#include "bench/appsharing/picture_encoder_bench.h"

namespace {

constexpr int jpegQuality = 75;

const BenchFrames& Frames()
{
    static BenchFrames frames;
    return frames;
}

class CountingUser : public UPictureEncoder {
public:
    void PictureSize(u32, u32) override {}
    void PictureUpdate(ImageUpdate* u) override
    {
        blocks++;
        bytes += u->size;
        delete u;
    }
    u64 blocks = 0;
    u64 bytes = 0;
};

PicturePixels Pixels(const TestPicture& p)
{
    PicturePixels pixels;
    pixels.pixels = p.pixels.data();
    pixels.stride = p.width;
    pixels.width = p.width;
    pixels.height = p.height;
    return pixels;
}

void BM_OurPictureEncoder(benchmark::State& state)
{
    const BenchFrames& f = Frames();
    CountingUser user;
    std::vector<ImageBufferAppBlock> records;
    PictureEncoderParams params;
    params.maxNumUpdates = 10;
    params.jpegQuality = jpegQuality;
    params.maxUpdateSum = 1 << 20;
    PicturePixels first = Pixels(f.frames[0]);
    EncodePicture(nullptr, first, nullptr, records, true, params, &user);
    user.blocks = 0;
    user.bytes = 0;
    size_t i = 1;
    for (auto _ : state) {
        PicturePixels now = Pixels(f.frames[i]);
        PicturePixels before = Pixels(f.frames[i - 1]);
        EncodePicture(nullptr, now, &before, records, false, params, &user);
        i = i + 1 == f.frames.size() ? 1 : i + 1;
    }
    state.counters["blocks/s"] = benchmark::Counter((double)user.blocks, benchmark::Counter::kIsRate);
    state.counters["bytes/block"] = user.blocks ? (double)user.bytes / (double)user.blocks : 0;
}

void BM_LibrariesDirectly(benchmark::State& state)
{
    const BenchFrames& f = Frames();
    u64 blocks = 0;
    u64 bytes = 0;
    size_t i = 1;
    for (auto _ : state) {
        for (const BlockRecord& b : f.changes[i]) {
            bytes += ReferenceEncode(f.frames[i], b, jpegQuality);
            blocks++;
        }
        i = i + 1 == f.frames.size() ? 1 : i + 1;
    }
    state.counters["blocks/s"] = benchmark::Counter((double)blocks, benchmark::Counter::kIsRate);
    state.counters["bytes/block"] = blocks ? (double)bytes / (double)blocks : 0;
}

BENCHMARK(BM_OurPictureEncoder)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LibrariesDirectly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
