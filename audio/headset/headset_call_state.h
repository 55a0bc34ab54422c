#pragma once
// The call states the providers keep per call slot, and the texts their log lines show.
#include "audio/headset/hook_keys.h"
#include "sdk/common/base/types.h"

enum : u8 {
    CS_NONE = 0,
    CS_INCALL_INIT = 1,  // ringing
    CS_UP = 2,           // connected
    CS_HOLD = 3,         // on hold
};

// "CS_NONE", ...; empty for another value.
inline const char* HeadsetCallStateName(u8 state)
{
    static const char* const names[] = {"CS_NONE", "CS_INCALL_INIT", "CS_UP", "CS_HOLD"};
    return state < 4 ? names[state] : "";
}

// The key's log name; empty for a code without one.
inline const char* HeadsetKeyName(u8 key)
{
    const char* n = HookKeyLogName(key);
    return n ? n : "";
}
