// The receive side: payloads pass unchanged, key frames are recognised only from what the
// payload holds (for H.264 also inside a STAP-A or an FU-A start), and the loss map and key-frame supervision ask for full intra frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test/sdk/common/logged_lines.h"
#include "test/video/rtp/endpoint_fixture.h"

namespace {

using Bytes = std::vector<byte>;

struct KeyCase {
    const char* name;
    int coder;
    Bytes first;  // the first payload of a frame that ends with it
    bool key;
};

class FirstPayload : public EndpointTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(FirstPayload, CountsAKeyFrameOnlyFromWhatItHolds)
{
    const KeyCase& c = GetParam();
    Make(c.coder);
    // Exactly sized copies, so that a read past the payload is caught.
    std::vector<byte> p(c.first);
    ep->Recv(p.empty() ? nullptr : p.data(), (int)p.size(), 100, 0, true);
    Bytes next = {0x10, 0x01};
    ep->Recv(next.data(), (int)next.size(), 200, 0, true);
    EXPECT_EQ(ep->KeyFramesReceived(), c.key ? 1 : 0);
    EXPECT_EQ(ch.received.size(), 2u) << "every payload goes on unchanged";
    EXPECT_EQ(ch.received[0].payload, c.first);
}

const int Vp8 = CODEC_VP8, H264 = CODEC_H264, Av1 = CODEC_AV1;

INSTANTIATE_TEST_SUITE_P(
    Payloads, FirstPayload,
    ::testing::Values(KeyCase{"Vp8Short", Vp8, {0x10, 0x00}, true},
                      KeyCase{"Vp8PictureId", Vp8, {0x90, 0x80, 0x05, 0x00}, true},
                      KeyCase{"Vp8WidePictureId", Vp8, {0x90, 0x80, 0x85, 0x01, 0x00}, true},
                      KeyCase{"Vp8AllExtensions", Vp8, {0x90, 0xf0, 0x05, 0x01, 0x02, 0x00}, true},
                      KeyCase{"Vp8InterFrame", Vp8, {0x90, 0x80, 0x05, 0x01}, false},
                      KeyCase{"Vp8SecondPartition", Vp8, {0x91, 0x80, 0x05, 0x00}, false},
                      KeyCase{"Vp8NotAStart", Vp8, {0x80, 0x80, 0x05, 0x00}, false},
                      KeyCase{"Vp8DescriptorOnly", Vp8, {0x90, 0x80, 0x05}, false},
                      KeyCase{"Vp8DescriptorPastEnd", Vp8, {0x90, 0x80}, false},
                      KeyCase{"Vp8ExtensionPastEnd", Vp8, {0x90, 0xf0, 0x85}, false},
                      KeyCase{"Vp8Empty", Vp8, {}, false},
                      KeyCase{"H264Idr", H264, {0x65, 0x88}, true},
                      KeyCase{"H264Sps", H264, {0x67, 0x42}, true},
                      KeyCase{"H264Slice", H264, {0x41, 0x9a}, false},
                      KeyCase{"H264Pps", H264, {0x68, 0xce}, true},
                      KeyCase{"H264StapAWithIdr", H264, {0x78, 0x00, 0x02, 0x41, 0x9a, 0x00, 0x02, 0x65, 0x88}, true},
                      KeyCase{"H264StapAWithSpsPps", H264, {0x78, 0x00, 0x02, 0x67, 0x42, 0x00, 0x01, 0x68}, true},
                      KeyCase{"H264StapASlices", H264, {0x78, 0x00, 0x02, 0x41, 0x9a, 0x00, 0x01, 0x41}, false},
                      KeyCase{"H264StapAIdrPastEnd", H264, {0x78, 0x00, 0x03, 0x65, 0x88}, false},
                      KeyCase{"H264StapAEmptyUnitFirst", H264, {0x78, 0x00, 0x00, 0x00, 0x01, 0x65}, false},
                      KeyCase{"H264StapALengthOnly", H264, {0x78, 0x00, 0x01}, false},
                      KeyCase{"H264StapAHalfLength", H264, {0x78, 0x00}, false},
                      KeyCase{"H264FuAStartIdr", H264, {0x7c, 0x85, 0x88}, true},
                      KeyCase{"H264FuAStartSlice", H264, {0x5c, 0x81, 0x9a}, false},
                      KeyCase{"H264FuAMiddleIdr", H264, {0x7c, 0x05, 0x88}, false},
                      KeyCase{"H264FuAEndIdr", H264, {0x7c, 0x45, 0x88}, false},
                      KeyCase{"H264FuAHeaderMissing", H264, {0x7c}, false},
                      KeyCase{"H264Empty", H264, {}, false},
                      KeyCase{"Av1NewSequence", Av1, {0x18, 0x32}, true},
                      KeyCase{"Av1SequenceHeader", Av1, {0x10, 0x0a, 0x0b}, true},
                      KeyCase{"Av1SequenceHeaderWithLength", Av1, {0x00, 0x81, 0x01, 0x0a}, true},
                      KeyCase{"Av1Frame", Av1, {0x10, 0x32}, false},
                      KeyCase{"Av1Continuation", Av1, {0x98, 0x0a}, false},
                      KeyCase{"Av1LengthPastEnd", Av1, {0x00, 0x81, 0x81}, false}),
    [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

TEST_F(EndpointTest, AGapInsideAFrameKeepsItFromCounting)
{
    Make(Vp8);
    Bytes first = {0x90, 0x80, 0x05, 0x00, 1}, more = {0x80, 0x80, 0x05, 2};
    ep->Recv(first.data(), 5, 100, 0, false);
    ep->Recv(more.data(), 4, 100, 1, true);
    EXPECT_TRUE(ep->DroppingFrame());
    ep->Recv(first.data(), 5, 200, 0, true);
    EXPECT_FALSE(ep->DroppingFrame());
    ep->Recv(more.data(), 4, 300, 0, true);
    EXPECT_EQ(ep->KeyFramesReceived(), 1) << "only the second, complete key frame";
}

struct LossCase {
    const char* name;
    std::vector<i16> diffs;
    std::vector<int> requestsAfter;  // full intra requests after each expiry step
};

class LossMap : public EndpointTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(LossMap, HolesThatStayAskForAFullIntraFrame)
{
    Make(H264);
    Bytes slice = {0x41, 0x9a};
    u32 ts = 100;
    for (i16 d : GetParam().diffs) ep->Recv(slice.data(), 2, ts += 3000, d, true);
    // The first expiry comes 3 s after the first packet; a slide restarts it earlier.
    Pass(3000);
    EXPECT_EQ(ch.fullIntraRequests, GetParam().requestsAfter[0]);
    Pass(1500);
    EXPECT_EQ(ch.fullIntraRequests, GetParam().requestsAfter[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, LossMap,
    ::testing::Values(LossCase{"Reordered", {0, 0, 1, -2, 1}, {0, 0}},  // 1 2 4 3 5
                      LossCase{"InOrder", {0, 0, 0}, {0, 0}},
                      LossCase{"MissingThird", {0, 0, 1, 0, 0}, {0, 1}},  // 1 2 4 5 6: slide, then ask
                      LossCase{"MissingFirst", {1, 0}, {1, 1}},
                      LossCase{"BeyondTheMap", {0, 3000, -3000}, {0, 0}}),
    [](const ::testing::TestParamInfo<LossCase>& i) { return std::string(i.param.name); });

TEST_F(EndpointTest, SupervisionAsksUntilFourKeyFramesArrived)
{
    Make(Vp8);
    Pass(6000);
    EXPECT_EQ(ch.fullIntraRequests, 0) << "nothing received before the first expiry: never asks";
    Pass(20000);
    EXPECT_EQ(ch.fullIntraRequests, 0);

    Make(Vp8);
    Bytes inter = {0x90, 0x80, 0x05, 0x01}, key = {0x90, 0x80, 0x05, 0x00};
    ep->Recv(inter.data(), 4, 100, 0, true);
    Pass(5000);
    EXPECT_EQ(ch.fullIntraRequests, 1);
    for (u32 f = 0; f < 5; f++) ep->Recv(key.data(), 4, 200 + f, 0, true);
    Pass(5000);
    EXPECT_EQ(ch.fullIntraRequests, 1) << "four complete key frames end the supervision";
    Pass(20000);
    EXPECT_EQ(ch.fullIntraRequests, 1);
}

// Browsers send an H.264 key frame as a STAP-A of SPS and PPS, then the IDR slice in FU-A fragments.
TEST_F(EndpointTest, AggregatedAndFragmentedH264KeyFramesEndTheSupervision)
{
    Make(H264);
    Bytes sets = {0x78, 0x00, 0x02, 0x67, 0x42, 0x00, 0x02, 0x68, 0xce};
    Bytes idrStart = {0x7c, 0x85, 0x88}, idrEnd = {0x7c, 0x45, 0x84}, slice = {0x41, 0x9a};
    ep->Recv(slice.data(), 2, 100, 0, true);
    Pass(5000);
    EXPECT_EQ(ch.fullIntraRequests, 1);
    for (u32 f = 1; f <= 4; f++) {
        ep->Recv(sets.data(), (int)sets.size(), 100 + f * 3000, 0, false);
        ep->Recv(idrStart.data(), 3, 100 + f * 3000, 0, false);
        ep->Recv(idrEnd.data(), 3, 100 + f * 3000, 0, true);
    }
    ep->Recv(slice.data(), 2, 100 + 5 * 3000, 0, true);
    EXPECT_EQ(ep->KeyFramesReceived(), 4);
    Pass(20000);
    EXPECT_EQ(ch.fullIntraRequests, 1) << "four whole key frames end the supervision";
}

TEST_F(EndpointTest, StatisticsAreLoggedAtTheEnd)
{
    LoggedLines lines;
    Make(Vp8);
    Bytes p = {0x90, 0x80, 0x05, 0x01};
    for (i16 d : {0, 0, 1, -2, 1}) ep->Recv(p.data(), 4, 100, d, true);
    ep.reset();
    bool found = false;
    for (const std::string& l : lines.Take())
        found |= l.find("::VideoEndpoint stats seq=5 ooo(1)=-2 lost(2)=2 bitrate(20,") != std::string::npos;
    EXPECT_TRUE(found);
}

} // namespace
