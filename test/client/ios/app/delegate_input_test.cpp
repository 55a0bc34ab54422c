// Pointer and wheel events the core asks the delegate to inject: each reaches the simulated
// desktop at the HID tap with the system's event type, position and wheel delta, and nothing
// created for it is left unreleased.
#include "client/ios/app/phone_ios_delegate.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/application/application_testing.h"
#include "platform/quartz_events/quartz_events_testing.h"

namespace {

TEST(DelegateInput, PointerButtonsAndTheWheelArePostedAsTheSystemsEvents)
{
    PlatformAppReset();
    PhoneIosDelegate delegate{PlatformApp()};
    QuartzSimTakePostedEvents();
    struct Button {
        bool right, down;
        CGEventType type;
    };
    const Button buttons[] = {
        {false, true, kCGEventLeftMouseDown},
        {false, false, kCGEventLeftMouseUp},
        {true, true, kCGEventRightMouseDown},
        {true, false, kCGEventRightMouseUp},
    };
    for (const Button& b : buttons) delegate.formsMouseEvent(120, -40, b.right, b.down);
    delegate.formsMouseWheelEvent(true);
    delegate.formsMouseWheelEvent(false);

    std::vector<PostedInputEvent> posted = QuartzSimTakePostedEvents();
    ASSERT_EQ(posted.size(), 6u);
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(posted[i].type, buttons[i].type) << i;
        EXPECT_EQ(posted[i].x, 120);
        EXPECT_EQ(posted[i].y, -40);
        EXPECT_EQ(posted[i].button, kCGMouseButtonLeft);
        EXPECT_FALSE(posted[i].hasSource);
        EXPECT_EQ(posted[i].tap, kCGHIDEventTap);
    }
    for (size_t i = 4; i < 6; i++) {
        EXPECT_EQ(posted[i].type, kCGEventScrollWheel);
        EXPECT_EQ(posted[i].units, kCGScrollEventUnitLine);
        EXPECT_EQ(posted[i].wheelCount, 1u);
        EXPECT_FALSE(posted[i].hasSource);
        EXPECT_EQ(posted[i].tap, kCGHIDEventTap);
    }
    EXPECT_EQ(posted[4].wheel1, -3) << "true scrolls up";
    EXPECT_EQ(posted[5].wheel1, 3);
    EXPECT_EQ(QuartzSimLiveObjects(), 0);
    PlatformAppReset();
}

}  // namespace
