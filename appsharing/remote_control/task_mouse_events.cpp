#include <pthread.h>

#include "appsharing/remote_control/remote_control_impl.h"
#include "platform/quartz_events/quartz_events.h"
#include "sdk/common/log/instance_log.h"

void TaskMouseEvents::SStart()
{
    InstanceLogPrintf(log, remoteControlLogFlag, "TaskMouseEvents(%p)::SStart", (void*)this);
    while (!closing.load()) {
        Progress(0);
        thread->Wait();
        std::deque<MouseEventHelper> batch;
        {
            std::lock_guard<std::mutex> lock(mutex);
            batch.swap(events);
        }
        for (const MouseEventHelper& event : batch) {
            if (closing.load()) break;
            Post(event);
        }
    }
    Complete();
}

void TaskMouseEvents::Hand(std::deque<MouseEventHelper>* batch)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const MouseEventHelper& event : *batch) events.push_back(event);
    }
    batch->clear();
    thread->Signal();
}

void TaskMouseEvents::Close()
{
    InstanceLogPrintf(log, remoteControlLogFlag, "TaskMouseEvents(%p)::Close", (void*)this);
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.clear();
    }
    closing.store(true);
    thread->Signal();
}

void TaskMouseEvents::Post(const MouseEventHelper& event)
{
    CGPoint point = {(CGFloat)event.x, (CGFloat)event.y};
    CGEventRef posted = nullptr;
    unsigned self = (unsigned)(uintptr_t)pthread_self();
    switch (event.kind) {
    case MouseEventHelper::Move: {
        bool rightHeld = event.flagA, leftHeld = event.flagB;
        CGEventType type = rightHeld ? kCGEventRightMouseDragged : leftHeld ? kCGEventLeftMouseDragged : kCGEventMouseMoved;
        posted = CGEventCreateMouseEvent(nullptr, type, point, kCGMouseButtonLeft);
        break;
    }
    case MouseEventHelper::Click: {
        bool right = event.flagA, pressed = event.flagB;
        InstanceLogPrintf(log, remoteControlLogFlag, "%x:TaskMouseEvents::SStart process click event=%p (%d,%d)", self,
                          (const void*)&event, event.x, event.y);
        if (right) {
            posted = CGEventCreateMouseEvent(nullptr, pressed ? kCGEventRightMouseDown : kCGEventRightMouseUp, point,
                                             kCGMouseButtonRight);
        } else {
            posted = CGEventCreateMouseEvent(nullptr, pressed ? kCGEventLeftMouseDown : kCGEventLeftMouseUp, point,
                                             kCGMouseButtonLeft);
        }
        break;
    }
    case MouseEventHelper::Wheel:
        InstanceLogPrintf(log, remoteControlLogFlag, "%x:TaskMouseEvents::SStart process wheel event=%p direction=%d", self,
                          (const void*)&event, event.x);
        posted = CGEventCreateScrollWheelEvent(nullptr, kCGScrollEventUnitLine, 1, event.x == 0 ? 3 : -3);
        break;
    default:
        return;
    }
    CGEventPost(kCGHIDEventTap, posted);
    CFRelease(posted);
}
