#include "video/io/capture_clock.h"

#include <gtest/gtest.h>

namespace {

// A picture noted at wall ms 5000 with camera timestamp noted; the coded picture's timestamp
// finds when it was taken, or now when it is not one of the camera's recent pictures.
TEST(CaptureClock, CodedPictureFindsItsCaptureTime)
{
    const struct {
        const char* name;
        u32 noted;
        u32 coded;
        u64 now;
        u64 taken;
    } cases[] = {
        {"the latest picture", 900000, 900000, 5040, 5000},
        {"three pictures before at 30 a second", 900000, 900000 - 9000, 5040, 4900},
        {"across the timestamp's wrap", 1000, 0xFFFFFFFFu - 8999 + 1000, 5040, 4900},
        {"a second before", 900000, 900000 - 90000, 5040, 4000},
        {"over a second before: not the camera's", 900000, 900000 - 90001, 5040, 5040},
        {"after the latest: not the camera's", 900000, 900090, 5040, 5040},
        {"never later than now", 900000, 900000, 4990, 4990},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        CaptureClock clock;
        EXPECT_EQ(clock.TakenAt(c.coded, c.now), c.now); // nothing noted yet
        clock.Taken(c.noted, 5000);
        EXPECT_EQ(clock.TakenAt(c.coded, c.now), c.taken);
    }
}

} // namespace
