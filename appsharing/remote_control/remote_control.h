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
    // Coordinates are pixels of the shared picture: divided by aspectRatio percent (unless 0)
    // and moved by the window origin.
    virtual void SendCommand(i16 originX, i16 originY, i32 aspectRatio, const char* json, size_t len) = 0;
    // A pointer move to origin + scaled position; x and y are the unscaled ones.
    virtual void MouseMove(i16 originX, i16 originY, int x, int y, int scaledX, int scaledY, i32 aspectRatio) = 0;
    // Drops the input the worker has not started on; RemoteControlCloseComplete follows from a
    // later loop pass.
    virtual void Close() = 0;
};
