#pragma once
// The host-PBX setting: "host:port", "[v6]:port", "[v6]" or "host".
#include "sdk/common/base/types.h"

// Cuts the port off in place and returns it (0 when none); the host keeps its brackets. The
// port follows the first ":" (after the closing "]" when the text starts with "["; an
// unterminated "[" has no port); a port beyond 65535 is 0.
u16 SplitHostPort(char* text);
