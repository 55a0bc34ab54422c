// The bridge's functions that carry more than a method name: the number to dial, the webcam id of
// a removed USB webcam, and the mouse position with its idle time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app_bridge/app_delegate_testing.h"
#include "platform/app_bridge/ios_bridge.h"
#include "platform/application/application.h"
#include "platform/application/application_testing.h"
#include "platform/main_queue/main_queue.h"

namespace {

class Performed : public UApplicationDelegate {
public:
    void ApplicationPerform(const char* method, const char* arg) override
    {
        seen.push_back(std::string(method) + (arg ? std::string(" ") + arg : ""));
    }
    std::vector<std::string> seen;
};

TEST(AppBridge, MethodsReachTheApplicationDelegateWithTheirArgumentOnTheMainQueue)
{
    PlatformAppReset();
    PlatformMainQueueDrain();
    PlatformAppDelegateTakeCalls();
    Performed delegate;
    PlatformApp()->SetDelegate(&delegate);
    std::string number = "+41 44 000";
    ios_dial_number(number.c_str());
    number.clear();  // the bridge keeps its own copy
    ios_video_start();
    ios_webcam_removed("Cam", 0x046d, 0x0825, 0x14100000);
    EXPECT_TRUE(delegate.seen.empty());
    PlatformMainQueueDrain();
    EXPECT_EQ(delegate.seen, (std::vector<std::string>{"dialNumber_: +41 44 000", "onVideoStart_:",
                                                       "forms_event_webcam_removed_: 0x14100000046d0825"}));
    PlatformAppReset();
}

TEST(AppBridge, WebcamIdPutsLocationVendorAndProductInTheirBits)
{
    struct Case {
        unsigned location;
        unsigned short vendor, product;
        const char* id;
    } cases[] = {
        {0x14100000, 0x046d, 0x0825, "0x14100000046d0825"},
        {0, 0, 1, "0x1"},
        {0xffffffff, 0xffff, 0xffff, "0xffffffffffffffff"},
    };
    for (const Case& c : cases) {
        char id[32];
        ios_webcam_id(c.location, c.vendor, c.product, id, sizeof(id));
        EXPECT_STREQ(id, c.id);
    }
}

TEST(AppBridge, IdleTimeCountsFromTheLastMoveOfMoreThanOnePoint)
{
    struct Case {
        double x, y;
        long long now;
        long long idle;
    } cases[] = {
        {100, 100, 1000, 0},         // the first call counts as a move
        {100, 100, 1500, 500},       // still
        {100.5, 99.5, 2000, 1000},   // half a point is no move
        {102, 99.5, 2100, 0},        // two points are
        {102, 100.4, 2700, 600},     // 0.9 points in y are not
    };
    for (const Case& c : cases) {
        PlatformAppSetMouseLocation(c.x, c.y);
        long long idle = -1;
        IosPoint p = ios_mouse_position_at(c.now, &idle);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(idle, c.idle) << c.now;
    }
    IosPoint p = ios_mouse_position_at(9999, nullptr);
    EXPECT_EQ(p.y, 100.4);
}

}  // namespace
