// Recordings of our encoders' H.264 and VP8 frames and of ffmpeg's VP9 frames, written by our
// MP4 and WebM containers and read by ffprobe, ffmpeg and mkvinfo: every written frame is there
// at its time, key frames are flagged as such, and the decoders report no error.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/serial_queue/serial_queue.h"
#include "sdk/common/wire/byte_order.h"
#include "test/interop/ffmpeg_tool.h"
#include "test/video/pictures.h"
#include "test/video/results.h"
#include "video/recording/mp4_container.h"
#include "video/recording/webm_container.h"
#include "video/transcoding/transcoding_session.h"

namespace {

const int W = 640, H = 360, Frames = 40;
const u32 FrameUnits = 3333;  // 10 us units: 30 frames a second
const u32 FirstTimestamp = 0xFFFF8000;  // the timestamps wrap during the recording

bool KeyAsked(int n)
{
    return n == 0 || n == 25;
}

struct FileSink : UMediaContainer {
    void ContainerSample(const byte* data, u32 len) override
    {
        bytes.insert(bytes.end(), data, data + len);
        pieces++;
    }
    std::vector<byte> bytes;
    int pieces = 0;
};

// Standard output and error of a shell command, and whether it ended with status 0.
std::string Shell(const std::string& cmd, bool* ok)
{
    std::string out;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) {
        *ok = false;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    *ok = pclose(p) == 0;
    return out;
}

std::vector<std::vector<byte>> Encode(int to)
{
    PlatformSerialQueue queue("videoDispatchQueue");
    TranscodeResults encoded;
    auto session = TranscodingSession::Create(0, &encoded, &queue);
    session->start();
    for (int n = 0; n < Frames; n++) {
        u32 flags = 400u << 16 | 4u << 4 | 63u << 10 | (KeyAsked(n) ? 1 : 0);
        std::vector<byte> f = MovingPicture(W, H, W, n);
        session->transcode((u32)n * 3000, 3000, 0, MallocCopy(f), (u32)f.size(), W, H, W, flags, TRANSCODING_RAW, to);
        queue.Sync([] {});
    }
    bool complete = encoded.WaitFor(Frames);
    session->stop();
    queue.Sync([] {});
    PlatformMainQueueDrain();
    EXPECT_TRUE(complete) << "coded frames missing: " << encoded.results.size();
    std::vector<std::vector<byte>> frames;
    for (const auto& r : encoded.results) frames.push_back(r.data);
    return frames;
}

// VP9 frames of ffmpeg's libvpx encoder, read from the IVF file it wrote.
std::vector<std::vector<byte>> Vp9Frames(const Ffmpeg& ffmpeg)
{
    std::string ivf = ffmpeg.Path("vp9.ivf");
    std::vector<std::vector<byte>> frames;
    if (!ffmpeg.Run({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-frames:v", std::to_string(Frames),
                     "-c:v", "libvpx-vp9", "-g", "25", "-deadline", "realtime", "-b:v", "300k", "-lag-in-frames", "0", "-auto-alt-ref", "0", ivf}))
        return frames;
    std::ifstream in(ivf, std::ios::binary);
    std::vector<byte> f((std::istreambuf_iterator<char>(in)), {});
    size_t at = f.size() >= 32 ? GetLe16(f.data() + 6) : f.size();
    while (at + 12 <= f.size()) {
        u32 n = GetLe32(f.data() + at);
        if (n > f.size() - at - 12) break;
        frames.emplace_back(f.begin() + (long)at + 12, f.begin() + (long)(at + 12 + n));
        at += 12 + n;
    }
    return frames;
}

struct Packet {
    bool key;
    double pts;
};

// ffprobe's packets of the file: the container's key flag and presentation time.
std::vector<Packet> Packets(const std::string& file)
{
    bool ok = false;
    std::string out = Shell("ffprobe -v error -select_streams v:0 -show_entries packet=flags,pts_time -of csv=p=0 '" +
                              file + "'",
                          &ok);
    EXPECT_TRUE(ok) << out;
    std::vector<Packet> packets;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        double pts = 0;
        char flags[16] = {};
        if (sscanf(line.c_str(), "%lf,%15s", &pts, flags) == 2) packets.push_back({flags[0] == 'K', pts});
    }
    return packets;
}

// ffprobe's decoded frames: the decoder's key flag.
std::vector<bool> DecodedKeys(const std::string& file)
{
    bool ok = false;
    std::string out = Shell("ffprobe -v error -select_streams v:0 -show_frames -show_entries frame=key_frame -of csv=p=0 '" +
                              file + "'",
                          &ok);
    EXPECT_TRUE(ok) << out;
    std::vector<bool> keys;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty()) keys.push_back(line[0] == '1');
    return keys;
}

std::string Probe(const std::string& file, const std::string& entries)
{
    bool ok = false;
    std::string out = Shell("ffprobe -v error -select_streams v:0 -show_entries " + entries +
                              " -of default=noprint_wrappers=1 '" + file + "'",
                          &ok);
    EXPECT_TRUE(ok) << out;
    return out;
}

void DecodesWithoutError(const std::string& file)
{
    bool ok = false;
    std::string out = Shell("ffmpeg -nostdin -hide_banner -v error -i '" + file + "' -f null -", &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out, "") << "ffmpeg reported errors decoding " << file;
}

// The file as written, frame i at FirstTimestamp + i frames; the last frame stays in the
// container (its duration is never known).
std::string Record(IMediaContainer& c, FileSink& sink, const std::vector<std::vector<byte>>& frames,
                   const Ffmpeg& ffmpeg, const std::string& name)
{
    for (size_t i = 0; i < frames.size(); i++)
        c.PutSample(frames[i].data(), (int)frames[i].size(), FirstTimestamp + (u32)i * FrameUnits);
    std::string file = ffmpeg.Path(name);
    std::ofstream(file, std::ios::binary).write((const char*)sink.bytes.data(), (std::streamsize)sink.bytes.size());
    return file;
}

void ExpectTimesAndKeys(const std::vector<Packet>& packets, const std::vector<bool>& keys, size_t written,
                        double unitSeconds)
{
    ASSERT_EQ(packets.size(), written);
    ASSERT_EQ(keys.size(), written);
    for (size_t i = 0; i < written; i++) {
        EXPECT_EQ(packets[i].key, KeyAsked((int)i)) << "container key flag of frame " << i;
        EXPECT_EQ(keys[i], KeyAsked((int)i)) << "decoded key flag of frame " << i;
        EXPECT_NEAR(packets[i].pts, (double)i * FrameUnits * 1e-5, unitSeconds) << "time of frame " << i;
    }
}

std::string Year()
{
    time_t now = time(nullptr);
    struct tm t;
    gmtime_r(&now, &t);
    return std::to_string(t.tm_year + 1900);
}

TEST(ContainersReferenceTest, Mp4OfOurH264)
{
    std::vector<std::vector<byte>> frames = Encode(TRANSCODING_H264);
    ASSERT_EQ(frames.size(), (size_t)Frames);
    Ffmpeg ffmpeg;
    FileSink sink;
    MP4Container c(&sink, nullptr);
    std::string file = Record(c, sink, frames, ffmpeg, "ours.mp4");
    EXPECT_EQ(sink.pieces, Frames - 1);
    ExpectTimesAndKeys(Packets(file), DecodedKeys(file), Frames - 1, 1e-5);
    std::string stream = Probe(file, "stream=codec_name,profile,width,height,level:stream_tags");
    EXPECT_NE(stream.find("codec_name=h264"), std::string::npos) << stream;
    EXPECT_NE(stream.find("width=640"), std::string::npos) << stream;
    EXPECT_NE(stream.find("height=360"), std::string::npos) << stream;
    // The creation time counts from 1904, as players read it.
    std::string format = Probe(file, "format_tags=creation_time");
    EXPECT_NE(format.find("creation_time=" + Year()), std::string::npos) << format;
    DecodesWithoutError(file);
}

TEST(ContainersReferenceTest, WebMOfOurVp8)
{
    std::vector<std::vector<byte>> frames = Encode(TRANSCODING_VP8);
    ASSERT_EQ(frames.size(), (size_t)Frames);
    Ffmpeg ffmpeg;
    FileSink sink;
    WebMContainer c(&sink, nullptr, false);
    std::string file = Record(c, sink, frames, ffmpeg, "ours.webm");
    ExpectTimesAndKeys(Packets(file), DecodedKeys(file), Frames - 1, 1e-3);
    std::string stream = Probe(file, "stream=codec_name,width,height");
    EXPECT_NE(stream.find("codec_name=vp8"), std::string::npos) << stream;
    EXPECT_NE(stream.find("width=640"), std::string::npos) << stream;
    DecodesWithoutError(file);

    bool ok = false;
    std::string info = Shell("mkvinfo '" + file + "'", &ok);
    EXPECT_TRUE(ok) << info;
    EXPECT_NE(info.find("Codec ID: V_VP8"), std::string::npos) << info;
    EXPECT_NE(info.find("Pixel width: 640"), std::string::npos) << info;
    EXPECT_NE(info.find("Pixel height: 360"), std::string::npos) << info;
    EXPECT_NE(info.find("Date: " + Year()), std::string::npos) << info;
    EXPECT_EQ(info.find("rror"), std::string::npos) << info;
}

TEST(ContainersReferenceTest, WebMOfFfmpegsVp9)
{
    Ffmpeg ffmpeg;
    std::vector<std::vector<byte>> frames = Vp9Frames(ffmpeg);
    ASSERT_EQ(frames.size(), (size_t)Frames) << "ffmpeg did not encode the VP9 frames";
    FileSink sink;
    WebMContainer c(&sink, nullptr, true);
    std::string file = Record(c, sink, frames, ffmpeg, "vp9.webm");
    ExpectTimesAndKeys(Packets(file), DecodedKeys(file), Frames - 1, 1e-3);
    std::string stream = Probe(file, "stream=codec_name,width,height");
    EXPECT_NE(stream.find("codec_name=vp9"), std::string::npos) << stream;
    EXPECT_NE(stream.find("width=320"), std::string::npos) << stream;
    EXPECT_NE(stream.find("height=240"), std::string::npos) << stream;
    DecodesWithoutError(file);

    bool ok = false;
    std::string info = Shell("mkvinfo '" + file + "'", &ok);
    EXPECT_TRUE(ok) << info;
    EXPECT_NE(info.find("Codec ID: V_VP9"), std::string::npos) << info;
    EXPECT_NE(info.find("Pixel width: 320"), std::string::npos) << info;
}

}  // namespace
