// A region change of a 1920 x 1080 desktop (a tenth of the picture, redrawn in place each
// frame; or, with the argument 1, the whole desktop redrawn as a window switch does) until the
// viewer holds it, and the bytes that travel: the sharing path (differencing and
// block coding into the sharer's screen buffer, the tile sender's messages read back into the
// viewer's screen buffer, delivery reported at once, the send ticks on a clock of the benchmark's
// so no pacing time is waited) against the same frames as VP8 video through our video path
// (I420 -> transcoding session encode -> RTP payloads -> depacketizer -> session decode). Time is
// wall time per frame, "process_cpu_ms" the CPU time of every thread per frame (the VP8 coders run
// on the video queue's thread), "bytes" the bytes per frame on the wire (messages, or VP8
// frames), "coding_threads" the threads a picture's blocks are coded on, "tick_ms" the send ticks
// the tiles waited on the benchmark's clock. Bytes only compare
// at equal quality: the tiles of text are lossless (region_pixels_differing 0), and each VP8 run
// prints the luma PSNR of the changed region as the viewer decodes it. VP8 runs in the product's
// screen mode (screen content mode, speed 8, CBR, only changed macroblocks coded) at the
// product's quantizers and 2.5 Mbit/s, then with the quantizers held at 0-16 and 20 Mbit/s (fine
// quantizers for text), and in camera mode as the product codes a camera.
#include <benchmark/benchmark.h>

#include <libyuv.h>
#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "appsharing/block_coding_workers.h"
#include "appsharing/block_decoder.h"
#include "appsharing/picture_encoder.h"
#include "appsharing/screen_buffer.h"
#include "appsharing/tile_sender/screen_sink_impl.h"
#include "appsharing/wire/image_messages.h"
#include "appsharing/wire/session_messages.h"
#include "appsharing/wire/sharing_message.h"
#include "platform/main_queue/main_queue.h"
#include "platform/serial_queue/serial_queue.h"
#include "sdk/common/loop/iomux.h"
#include "test/appsharing/test_pictures.h"
#include "test/sdk/common/loop/loop_test_util.h"
#include "video/rtp/vp8_depacketizer.h"
#include "video/transcoding/transcoding_session.h"

namespace {

constexpr u32 width = 1920, height = 1080;
constexpr int frameCount = 16;

struct Region {
    u32 x, y, width, height;
};
// A tenth of the picture, and all of it.
constexpr Region regions[2] = {{640, 400, 640, 324}, {0, 0, width, height}};

// The desktop with the region redrawn: the same place, other contents each frame.
const std::vector<TestPicture>& Frames(int full)
{
    static std::vector<TestPicture> frames[2];
    const Region& r = regions[full];
    if (frames[full].empty()) {
        TestPicture desktop(width, height, 0xff2d5f8a);
        PaintText(desktop, 60, 60, 900, 900, 1);
        PaintPhoto(desktop, 1000, 100, 800, 500, 2);
        for (int i = 0; i < frameCount; i++) {
            TestPicture p = desktop;
            PaintText(p, r.x, r.y, r.width, r.height, 10 + (u32)i);
            if (full) PaintPhoto(p, 1000 - 40 * (u32)i, 100 + 20 * (u32)i, 800, 500, 2 + (u32)i);
            frames[full].push_back(std::move(p));
        }
    }
    return frames[full];
}

// The CPU time of every thread of the process, in ms.
double ProcessCpuMs()
{
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

PicturePixels Pixels(const TestPicture& p)
{
    PicturePixels pixels;
    pixels.pixels = p.pixels.data();
    pixels.stride = pixels.width = p.width;
    pixels.height = p.height;
    return pixels;
}

struct Sharer : UPictureEncoder {
    explicit Sharer(IScreenBuffer* buffer) : buffer(buffer) {}
    void PictureSize(u32 w, u32 h) override { buffer->UpdateAppResolution(w, h); }
    void PictureUpdate(ImageUpdate* u) override { buffer->AddImageUpdate(u); }
    IScreenBuffer* buffer;
};

// The channel and the viewer behind it: every tile into the viewer's screen buffer, every
// session message answered, every message's delivery reported after the send.
struct Viewer : UScreenSink {
    Viewer() : buffer(IScreenBuffer::Create(nullptr)) {}
    void SctpSend(const byte* data, size_t len, u32 tag) override
    {
        bytes += len;
        tags.push_back(tag);
        CreateSessionMessage create;
        ImageUpdateMessage tile;
        if (Decode(data, len, &create)) {
            buffer->UpdateAppResolution(create.width, create.height);
            answers.push_back({CREATE_SESSION_ACK, AnswerByte(create.session)});
        } else if (Decode(data, len, &tile)) {
            buffer->AddImageUpdate(ImageUpdateFromMessage(tile));
            tiles++;
        }
    }
    std::unique_ptr<IScreenBuffer> buffer;
    std::vector<u32> tags;
    std::vector<std::vector<byte>> answers;
    u64 bytes = 0;
    u64 tiles = 0;
};

void BM_SharingTiles(benchmark::State& state)
{
    const int full = (int)state.range(0);
    const Region& region = regions[full];
    const std::vector<TestPicture>& frames = Frames(full);
    FakeClock clock;
    IoMux* mux = IoMux::Create(false, 0, false);
    mux->SetClock(&clock);
    std::unique_ptr<IScreenBuffer> sharing(IScreenBuffer::Create(nullptr));
    Sharer sharer(sharing.get());
    Viewer viewer;
    // A bitrate that never holds a tile back: the time is the work, not the pacing.
    std::unique_ptr<IScreenSink> sink(CreateTileSender(mux, &viewer, sharing.get(), 1, 100000, 200, "Desktop", "", "Alice", nullptr));
    sharing->RegisterScreenSink(sink.get());
    std::vector<ImageBufferAppBlock> records;
    PictureEncoderParams params;
    params.maxNumUpdates = 10;
    params.maxUpdateSum = 1 << 20;
    // Runs the send ticks until nothing moved for a while; the clock time until the last tile.
    auto deliver = [&] {
        u64 start = clock.now, lastTile = start;
        int idle = 0;
        while (idle < 8) {
            u64 tiles = viewer.tiles;
            std::vector<u32> tags;
            tags.swap(viewer.tags);
            for (u32 t : tags) sink->SctpRecvAck(t);
            std::vector<std::vector<byte>> answers;
            answers.swap(viewer.answers);
            for (auto& a : answers) sink->Recv(a.data(), a.size());
            clock.Advance(ScreenSink::tickMs);
            mux->RefreshClock();
            mux->FireTimers();
            if (viewer.tiles != tiles) lastTile = clock.now;
            idle = tags.empty() && answers.empty() && viewer.tags.empty() ? idle + 1 : 0;
        }
        return lastTile - start;
    };
    PicturePixels first = Pixels(frames[0]);
    EncodePicture(nullptr, first, nullptr, records, true, params, &sharer);
    deliver();
    u64 bytesBefore = viewer.bytes;
    size_t i = 1;
    u64 changes = 0, clockMs = 0;
    double cpu = ProcessCpuMs();
    for (auto _ : state) {
        PicturePixels now = Pixels(frames[i % frames.size()]);
        PicturePixels before = Pixels(frames[(i - 1) % frames.size()]);
        EncodePicture(nullptr, now, &before, records, false, params, &sharer);
        clockMs += deliver();
        i++;
        changes++;
    }
    state.counters["process_cpu_ms"] = (ProcessCpuMs() - cpu) / (double)changes;
    state.counters["bytes"] = benchmark::Counter((double)(viewer.bytes - bytesBefore) / (double)changes);
    // The send ticks the last tile waited for: time the product waits on top of the work.
    state.counters["tick_ms"] = benchmark::Counter((double)clockMs / (double)changes);
    // The viewer holds the last text region exactly (text: lossless blocks).
    std::vector<u32> pixels((size_t)width * height);
    RenderScreenBuffer(nullptr, viewer.buffer.get(), pixels.data(), width, height);
    const TestPicture& last = frames[(i - 1) % frames.size()];
    size_t differing = 0;
    const u32 textBottom = full ? 100 : region.y + region.height;  // the photo starts below
    for (u32 y = region.y; y < textBottom; y++)
        for (u32 x = region.x; x < region.x + region.width; x++) differing += ((pixels[(size_t)y * width + x] ^ last.pixels[(size_t)y * width + x]) & 0xffffff) != 0;
    state.counters["region_pixels_differing"] = (double)differing;
    // The threads each picture's blocks were coded on.
    state.counters["coding_threads"] = DefaultCodingThreads();
    sharing->UnregisterScreenSink(sink.get());
    sink->Stop();
    sink.reset();
    delete mux;
}

struct Collect : UTranscodingEvents {
    void TranscodeResult(int, u32, u32, i16, byte* data, u32 len, u32, u32, u32, u32) override
    {
        last.assign(data, data + len);
        count++;
        free(data);
    }
    std::vector<byte> last;
    int count = 0;
};

struct Rebuilt : UDepacketizer {
    void FrameComplete(const byte* data, int len, u32, bool) override { frame.assign(data, data + len); }
    std::vector<byte> frame;
};

// False when the coder gave no result within 10 s (a frame it could not take).
bool WaitFor(Collect& c, int count)
{
    int fd = PlatformMainQueueWakeFd();
    for (int waits = 0; c.count < count; waits++) {
        if (PlatformMainQueueDrain()) continue;
        if (waits == 1000) return false;
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 10);
    }
    return true;
}

// The luma PSNR in dB of the changed region of decoded against source (I420 of the desktop).
double RegionPsnr(const std::vector<byte>& decoded, const std::vector<byte>& source)
{
    if (decoded.size() < (size_t)width * height) return 0;
    const Region& r = regions[0];
    double sum = 0;
    for (u32 y = r.y; y < r.y + r.height; y++)
        for (u32 x = r.x; x < r.x + r.width; x++) {
            double d = (double)decoded[(size_t)y * width + x] - (double)source[(size_t)y * width + x];
            sum += d * d;
        }
    double mse = sum / ((double)r.width * r.height);
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
}

// The transcoding session's encode flags: screen content, changed blocks only.
constexpr u32 screenMode = 2 | 4;

// mode: the encode flags (0 for a camera's coding); qMin, qMax: the quantizers; kbps: the rate.
void BM_Vp8Video(benchmark::State& state, u32 mode, u32 qMin, u32 qMax, u32 kbps)
{
    const std::vector<TestPicture>& frames = Frames(0);
    std::vector<std::vector<byte>> i420;
    for (const TestPicture& f : frames) {
        std::vector<byte> p((size_t)width * height * 3 / 2);
        byte* y = p.data();
        byte* u = y + (size_t)width * height;
        byte* v = u + (size_t)width * height / 4;
        libyuv::ARGBToI420((const uint8_t*)f.pixels.data(), (int)width * 4, y, (int)width, u, (int)width / 2, v, (int)width / 2, (int)width,
                           (int)height);
        i420.push_back(std::move(p));
    }
    PlatformSerialQueue queue("videoDispatchQueue");
    Collect encoded, decoded;
    auto encoder = TranscodingSession::Create(0, &encoded, &queue);
    auto decoder = TranscodingSession::Create(1, &decoded, &queue);
    encoder->start();
    decoder->start();
    Rebuilt rebuilt;
    Vp8Depacketizer depacketizer(&rebuilt, nullptr, nullptr);
    const size_t mtu = 1200;
    double psnr = 0;
    int n = 0;
    u64 bytes = 0;
    bool failed = false;
    auto frame = [&] {
        if (failed) return;
        const std::vector<byte>& f = i420[(size_t)n % i420.size()];
        byte* copy = (byte*)malloc(f.size());
        memcpy(copy, f.data(), f.size());
        u32 ts = (u32)n * 3000;
        encoder->transcode(ts, 3000, 0, copy, (u32)f.size(), (int)width, (int)height, (int)width, (kbps * 4 / 5) << 16 | qMin << 4 | qMax << 10 | mode,
                           TRANSCODING_RAW, TRANSCODING_VP8);
        if (!WaitFor(encoded, n + 1)) {
            failed = true;
            state.SkipWithError("the encoder gave no frame");
            return;
        }
        bytes += encoded.last.size();
        std::vector<byte> p;
        for (size_t at = 0; at < encoded.last.size(); at += mtu - 1) {
            size_t k = std::min(mtu - 1, encoded.last.size() - at);
            p.assign(1, (byte)(at == 0 ? 0x10 : 0x00));
            p.insert(p.end(), encoded.last.begin() + (long)at, encoded.last.begin() + (long)(at + k));
            depacketizer.Recv(p.data(), (int)p.size(), ts, 0, at + k == encoded.last.size());
        }
        depacketizer.Recv(nullptr, 0, ts + 1, 0, false);
        byte* coded = (byte*)malloc(rebuilt.frame.size());
        memcpy(coded, rebuilt.frame.data(), rebuilt.frame.size());
        decoder->transcode(ts, 3000, 0, coded, (u32)rebuilt.frame.size(), 0, 0, 0, 0, TRANSCODING_VP8, TRANSCODING_RAW);
        if (!WaitFor(decoded, n + 1)) {
            failed = true;
            state.SkipWithError("the decoder gave no picture");
            return;
        }
        benchmark::DoNotOptimize(decoded.last.data());
        psnr = RegionPsnr(decoded.last, f);
        n++;
    };
    frame();  // the key frame is not a change
    bytes = 0;
    u64 changes = 0;
    double cpu = ProcessCpuMs();
    for (auto _ : state) {
        frame();
        changes++;
        if (failed) break;
    }
    state.counters["process_cpu_ms"] = (ProcessCpuMs() - cpu) / (double)changes;
    state.counters["bytes"] = benchmark::Counter((double)bytes / (double)changes);
    state.counters["region_luma_psnr_db"] = psnr;
    encoder->stop();
    decoder->stop();
    queue.Sync([] {});
    PlatformMainQueueDrain();
}

BENCHMARK(BM_SharingTiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Vp8Video, screen, screenMode, 4, 63, 2500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Vp8Video, screen_fine, screenMode, 0, 16, 20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Vp8Video, camera, 0u, 4, 63, 2500)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
