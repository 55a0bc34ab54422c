#pragma once
// The requests the UI carries in fields of MainRequestFlags besides the event ring, and the
// core's pass over the fields that differ from its acknowledge word.
#include "sdk/common/base/types.h"

struct EventQueue;

// UI side: each changes its field in one atomic step, then wakes the core.
void MainPostConnectivity(bool up, bool wifi);
void MainPostNetworkReset();
void MainPostAudioSessionChange();

// What the core does for the fields.
class UMainRequests {
public:
    // The network came back: rebind every socket.
    virtual void MainNetworkReset() = 0;
    // The audio session changed: set the audio devices up again.
    virtual void MainAudioSessionChange() = 0;

protected:
    ~UMainRequests() = default;
};

// Core side, after draining the wake-up pipe: dispatches the events up to the producer index
// read once at entry and acts on the other fields that differ; the stop toggle is left alone.
void MainRequestTake(EventQueue* events, UMainRequests* user);
