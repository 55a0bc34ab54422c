#pragma once
// One log line when a ring first refuses a post for want of room, and one when it takes posts
// again with the number refused meanwhile, instead of a line for every refusal.
#include "sdk/common/base/types.h"

class RingFullLog {
public:
    explicit RingFullLog(const char* ring) : ring(ring) {}
    void Refused(const char* what);
    void Taken();

private:
    const char* ring;
    u64 refused = 0;
};
