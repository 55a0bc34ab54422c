// The once-made conference mix against the mix added up one by one, on random frames: loud
// enough that sums saturate, quiet enough that most do not, for conferences of 2 to 100.
#include "audio/audioio/conference_mix.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "test/audio/audioio/quadratic_mix.h"

namespace {

TEST(ConferenceMix, SameResultsAsAddingUpOneByOne)
{
    std::mt19937 random(44);
    struct Case {
        unsigned parties, samples;
        int amplitude;
    } cases[] = {{2, 160, 32768}, {3, 320, 20000}, {16, 320, 4000}, {16, 960, 32768}, {100, 320, 1500},
                 {100, 320, 32768}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.parties << " parties, amplitude " << c.amplitude);
        std::uniform_int_distribution<int> sample(-c.amplitude, c.amplitude - 1);
        for (int frame = 0; frame < 5; frame++) {
            std::vector<std::vector<i16>> parts(c.parties, std::vector<i16>(c.samples));
            std::vector<i16> local(c.samples);
            for (auto& p : parts)
                for (i16& s : p) s = static_cast<i16>(sample(random));
            for (i16& s : local) s = static_cast<i16>(sample(random));
            std::vector<const i16*> in;
            for (auto& p : parts) in.push_back(p.data());
            std::vector<std::vector<i16>> expected(c.parties, std::vector<i16>(c.samples));
            std::vector<i16*> heard;
            for (auto& e : expected) heard.push_back(e.data());
            std::vector<i16> expectedSpeaker(c.samples);
            QuadraticMix(local.data(), in.data(), c.parties, c.samples, heard.data(), expectedSpeaker.data());

            ConferenceMix mix;
            mix.Start(local.data(), c.samples);
            for (const i16* p : in) mix.Add(p);
            std::vector<i16> got(c.samples);
            for (unsigned i = 0; i < c.parties; i++) {
                mix.Without(in[i], got.data());
                ASSERT_EQ(expected[i], got) << "party " << i;
            }
            mix.Start(nullptr, c.samples);
            for (const i16* p : in) mix.Add(p);
            mix.Result(got.data());
            ASSERT_EQ(expectedSpeaker, got);
        }
    }
}

}  // namespace
