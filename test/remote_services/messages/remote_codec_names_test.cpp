#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "remote_services/messages/remote_codec_names.h"

namespace {

TEST(RemoteCodecNamesTest, NamesBothWays)
{
    struct Case {
        const char* name;
        int number;
    } reads[] = {
        {"G711A", 1}, {"g711a", 1}, {"G711_A", 1}, {"g711_a", 1}, {"G711U", 2}, {"G711_U", 2}, {"G729AB", 8},
        {"DVI4", 14}, {"opus-wb", 26}, {"AMR-WB", 27}, {"H264", 128}, {"vp9", 130}, {"AV1", 131},
        // Written but never read back, or not link names at all.
        {"JRFB", 0}, {"OPUS_NB", 0}, {"G711", 0}, {"", 0}, {nullptr, 0},
    };
    for (const Case& c : reads) EXPECT_EQ(CoderNumberFromName(c.name), c.number) << (c.name ? c.name : "(null)");

    // Every number with a name reads back as itself, except JRFB.
    int named = 0;
    for (int n = -1; n < 1000; n++) {
        const char* name = CoderNameFromNumber(n);
        if (!name) continue;
        named++;
        EXPECT_EQ(CoderNumberFromName(name), n == 192 ? 0 : n) << name;
    }
    EXPECT_EQ(named, 32);
    EXPECT_STREQ(CoderNameFromNumber(2), "G711u");
    EXPECT_STREQ(CoderNameFromNumber(192), "JRFB");
    EXPECT_EQ(CoderNameFromNumber(193), nullptr);
    EXPECT_EQ(CoderNameFromNumber(0), nullptr);
}

TEST(RemoteCodecNamesTest, DefaultPayloadTypes)
{
    std::vector<std::pair<std::vector<int>, int>> table = {
        {{1}, 8},           {{3, 4}, 4},      {{5, 6, 7, 8}, 18}, {{9, 10, 11, 12}, 2}, {{13}, 3},
        {{14}, 5},          {{15}, 7},        {{16}, 10},         {{19}, 101},          {{20}, 19},
        {{22}, 9},          {{25, 26}, 109},  {{27}, 110},        {{128}, 102},         {{129}, 107},
        {{130}, 108},       {{131}, 35},      {{192, 193, 194}, 5000},
        {{0, 2, 17, 18, 21, 23, 24, 28, 127, 132, 191, 195, -1}, 0},
    };
    for (const auto& [numbers, pt] : table)
        for (int n : numbers) EXPECT_EQ(DefaultPayloadType(n), pt) << n;
}

TEST(RemoteCodecNamesTest, AssignmentListFilledOnce)
{
    EXPECT_EQ(RemoteCodecAssignments()->first, nullptr) << "empty until the first executor";
    for (int executors = 0; executors < 3; executors++) RemoteCodecAssignmentsFill();
    std::vector<std::pair<int, int>> got;
    for (CodecAssignments* a = RemoteCodecAssignments()->first; a; a = a->next) got.push_back({a->coder, a->pt});
    std::vector<std::pair<int, int>> want = {{1, 8},   {2, 0},   {22, 9},    {25, 109},  {26, 109},
                                             {5, 18},  {6, 18},  {7, 18},    {8, 18},    {129, 107},
                                             {130, 108}, {131, 35}, {128, 102}};
    EXPECT_EQ(got, want);
}

TEST(RemoteCodecNamesTest, OfferedCoders)
{
    std::vector<int> audio, video;
    for (int i = 0; i < AvailableAudioCoders(); i++) audio.push_back(AvailableAudioCoder(i));
    for (int i = 0; i < AvailableVideoCoders(); i++) video.push_back(AvailableVideoCoder(i));
    EXPECT_EQ(audio, std::vector<int>({26, 22, 25, 1, 2, 5, 6, 7, 8, 19}));
    EXPECT_EQ(video, std::vector<int>({129, 128}));
    EXPECT_EQ(AvailableAppSharingCoders(), 0);
    EXPECT_EQ(AvailableAppSharingCoder(5), 192);
}

TEST(RemoteCodecNamesDeathTest, IndexOutOfRangeAsserts)
{
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(AvailableAudioCoder(10), "ASSERT: Out of range! \\(AvailableAudioCoder:");
    EXPECT_DEATH(AvailableAudioCoder(-1), "ASSERT: Out of range! \\(AvailableAudioCoder:");
    EXPECT_DEATH(AvailableVideoCoder(2), "ASSERT: Out of range! \\(AvailableVideoCoder:");
}

}  // namespace
