#pragma once
// Base of every object that registers a descriptor with an IoMux.
#include "sdk/common/base/types.h"

class UIoContext {
public:
    UIoContext() : fd(-1), error(0), hangup(0), registered(0) {}
    virtual ~UIoContext() {}
    // Called on the loop thread, lock held. The loop sets error and hangup before the call and
    // never clears them; both arguments are false for a bare error or hang-up report.
    virtual void IoContextNotify(bool readable, bool writable) = 0;

    int fd;           // -1 when none
    byte error;
    byte hangup;
    byte registered;
};
