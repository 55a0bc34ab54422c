#pragma once
// Texts of the agent's log lines.
#include "sdk/common/base/types.h"

// An address as the log prints it: without brackets, "NULL" for none.
struct IceAddrText {
    explicit IceAddrText(const byte* addr);
    char text[128];
};

// "HOST", "SRFLX", "PRFLX", "RELAY"; empty for the TCP types.
const char* IceTypeName(int type);
