// Our VP8 (in IVF) and H.264 (Annex B) streams of a moving picture, decoded by ffmpeg and probed
// by ffprobe: the pictures stay above the PSNR floor, key frames come where they were asked for,
// and a bitrate change shows in the sizes of the coded VP8 frames.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "test/interop/ffmpeg_tool.h"
#include "test/interop/video/moving_stream.h"

namespace {

using namespace moving_stream;

void PutLe(std::vector<byte>& out, u64 v, int n)
{
    for (int i = 0; i < n; i++) out.push_back((byte)(v >> (8 * i)));
}

std::vector<byte> Ivf(const std::vector<TranscodeResults::Result>& frames)
{
    std::vector<byte> f = {'D', 'K', 'I', 'F'};
    PutLe(f, 0, 2);
    PutLe(f, 32, 2);
    f.insert(f.end(), {'V', 'P', '8', '0'});
    PutLe(f, W, 2);
    PutLe(f, H, 2);
    PutLe(f, 30, 4);
    PutLe(f, 1, 4);
    PutLe(f, frames.size(), 4);
    PutLe(f, 0, 4);
    for (size_t i = 0; i < frames.size(); i++) {
        PutLe(f, frames[i].data.size(), 4);
        PutLe(f, i, 8);
        f.insert(f.end(), frames[i].data.begin(), frames[i].data.end());
    }
    return f;
}

// ffprobe's key flag and packet size of every frame of file.
std::vector<std::pair<bool, int>> Probe(const std::string& file)
{
    std::string cmd = "ffprobe -v error -select_streams v:0 -show_entries frame=key_frame,pkt_size -of csv=p=0 '" +
                      file + "'";
    std::vector<std::pair<bool, int>> frames;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return frames;
    int key = 0, size = 0;
    char line[128];
    while (fgets(line, sizeof(line), p))
        if (sscanf(line, "%d,%d", &key, &size) == 2) frames.push_back({key != 0, size});
    pclose(p);
    return frames;
}

class FfmpegDecodesOursTest : public ::testing::TestWithParam<int> {};

TEST_P(FfmpegDecodesOursTest, PicturesKeyFramesAndBitrate)
{
    const int to = GetParam();
    std::vector<TranscodeResults::Result> frames = Encode(to);
    ASSERT_EQ(frames.size(), (size_t)Frames) << "coded frames missing";

    Ffmpeg ffmpeg;
    std::string file = ffmpeg.Path(to == TRANSCODING_VP8 ? "ours.ivf" : "ours.h264");
    std::vector<byte> bytes;
    if (to == TRANSCODING_VP8) bytes = Ivf(frames);
    else
        for (const auto& r : frames) bytes.insert(bytes.end(), r.data.begin(), r.data.end());
    std::ofstream(file, std::ios::binary).write((const char*)bytes.data(), (std::streamsize)bytes.size());

    // Planes as decoded, without a range conversion (the H.264 stream says full range).
    ASSERT_TRUE(ffmpeg.Run({"-i", file, "-f", "rawvideo", ffmpeg.Path("got.yuv")}))
        << "ffmpeg could not decode our stream";
    ExpectPictures(ffmpeg.Path("got.yuv"));

    std::vector<std::pair<bool, int>> probed = Probe(file);
    ASSERT_EQ(probed.size(), (size_t)Frames) << "ffprobe saw another number of frames";
    int first = 0, second = 0;
    for (int n = 0; n < Frames; n++) {
        EXPECT_EQ(probed[(size_t)n].first, n == 0 || n == 10 || n == 40) << "key flag of frame " << n;
        if (n > 15 && n < 30 && n != 10) first += probed[(size_t)n].second;
        if (n > 45) second += probed[(size_t)n].second;
    }
    // The same number of inter frames (14) on each side, at a quarter of the rate before. The H.264
    // session runs at its one fixed rate.
    if (to == TRANSCODING_VP8) {
        EXPECT_GT(second, first * 2) << "the bitrate change did not show: " << first << " -> " << second;
    }
}

INSTANTIATE_TEST_SUITE_P(Coders, FfmpegDecodesOursTest, ::testing::Values((int)TRANSCODING_VP8, (int)TRANSCODING_H264),
                         [](const ::testing::TestParamInfo<int>& i) { return i.param == TRANSCODING_VP8 ? "Vp8" : "H264"; });

} // namespace
