#pragma once
// Key-frame requests to one encoder: the first is served at once, those that come within the
// hold-off after it are served once when it ends, so that a lossy link cannot make every frame a
// key frame. Core thread.
#include "sdk/common/loop/timer.h"

class UKeyFrameHoldOff {
public:
    // The next frame is to be a key frame.
    virtual void KeyFrameDue() = 0;

protected:
    ~UKeyFrameHoldOff() = default;
};

class KeyFrameHoldOff : public ITimer, public UTimer {
public:
    // A camera's encoder answers about three requests a second; a shared application's key frames
    // are large, so its encoder waits longer.
    static constexpr unsigned cameraMs = 300;
    static constexpr unsigned sharingMs = 3000;

    KeyFrameHoldOff(IoMux* mux, UKeyFrameHoldOff* user) : ITimer(mux, this), user(user) {}
    void Request(unsigned holdOffMs);
    void TimerOnTimeout(ITimer*) override;

private:
    UKeyFrameHoldOff* const user;
    unsigned holdOffMs = cameraMs;
    bool pending = false;
};
