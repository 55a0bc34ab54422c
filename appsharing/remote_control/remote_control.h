#pragma once
// Input of a viewer that holds control of a shared application: pointer moves, clicks and wheel
// steps go to a worker task that posts them as Quartz events at the HID tap, in the order they
// came; keys go to the UI bridge (see remote_keyboard.h), which injects them on the UI side.
// The sharing channel checks the control token and the window position before it calls here.
// Event-loop thread only.
#include <cstddef>

#include "sdk/common/base/types.h"

class IoMux;
class IInstanceLog;

// The shared application on the desktop: its top-left corner and size in points, and the aspect
// ratio of its picture (picture pixels per 100 points; 0 counts as 100). The viewer's pointer
// reaches only points inside it.
struct SharedWindow {
    i16 x = 0;
    i16 y = 0;
    i32 width = 0;
    i32 height = 0;
    i32 aspectRatio = 0;

    bool Contains(i64 px, i64 py) const { return px >= x && py >= y && px < (i64)x + width && py < (i64)y + height; }
};

class URemoteControl {
public:
    // After Close: the worker has ended; the owner deletes the control now.
    virtual void RemoteControlCloseComplete() = 0;

protected:
    ~URemoteControl() = default;
};

class IRemoteControl {
public:
    // The worker task starts at once and waits for input.
    static IRemoteControl* Create(IoMux* iomux, URemoteControl* user, IInstanceLog* log);
    // Only after RemoteControlCloseComplete.
    virtual ~IRemoteControl() {}
    // One JSON input command ("mt" "mouse" or "keyboard") of len bytes, not terminated.
    // Coordinates are pixels of the shared picture: divided by the aspect ratio percent (unless
    // 0) and moved by the window origin. A click outside the window is dropped with a log line.
    virtual void SendCommand(const SharedWindow& window, const char* json, size_t len) = 0;
    // A pointer move to origin + scaled position (dropped with a log line outside the window);
    // x and y are the unscaled ones.
    virtual void MouseMove(const SharedWindow& window, int x, int y, int scaledX, int scaledY) = 0;
    // Drops the input the worker has not started on; RemoteControlCloseComplete follows from a
    // later loop pass.
    virtual void Close() = 0;
};
