// Input injected by a viewer that controls a shared application: the core hands its keys (and
// could hand pointer events) through the forms bridge; each becomes a Quartz event posted at the
// HID tap. Main thread.
#include "client/ios/app/phone_ios_delegate.h"
#include "platform/app_bridge/ios_bridge.h"
#include "platform/quartz_events/quartz_events.h"

void PhoneIosDelegate::formsKeyboardEvent(int key, bool keyDown)
{
    ios_printf("formsKeyboardEvent code=%d down=%d", key, keyDown);
    CGEventSourceRef source = CGEventSourceCreate(kCGEventSourceStateCombinedSessionState);
    // The modifiers the user holds right now stay in effect for the injected key.
    CGEventFlags held = CGEventSourceFlagsState(kCGEventSourceStateCombinedSessionState);
    CGEventRef event = CGEventCreateKeyboardEvent(source, (CGKeyCode)key, keyDown);
    CGEventSetFlags(event, held | CGEventGetFlags(event));
    CGEventPost(kCGHIDEventTap, event);
    CFRelease(event);
    CFRelease(source);
}

void PhoneIosDelegate::formsMouseEvent(int x, int y, bool right, bool keyDown)
{
    ios_printf("formsMouseEvent %d,%d right=%d down=%d", x, y, right, keyDown);
    // Left down 1, left up 2, right down 3, right up 4.
    CGEventType type = (CGEventType)(2 * (int)right + 2 - (int)keyDown);
    CGEventRef event = CGEventCreateMouseEvent(nullptr, type, CGPoint{(CGFloat)x, (CGFloat)y}, kCGMouseButtonLeft);
    CGEventPost(kCGHIDEventTap, event);
    CFRelease(event);
}

void PhoneIosDelegate::formsMouseWheelEvent(bool up)
{
    ios_printf("formsMouseWheelEvent direction=%d", up);
    CGEventRef event = CGEventCreateScrollWheelEvent(nullptr, kCGScrollEventUnitLine, 1, up ? -3 : 3);
    CGEventPost(kCGHIDEventTap, event);
    CFRelease(event);
}
