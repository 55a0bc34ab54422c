#pragma once
// Hook keys: one byte each, the same codes in both directions (call-state changes told to a
// headset, buttons and state changes reported by one).
#include "sdk/common/base/types.h"

enum : u8 {
    KEY_EHS_TALK = 0x81,    // talk button (electronic hook switch)
    KEY_EHS_FLASH = 0x82,   // hold or swap between calls
    KEY_EHS_REDIAL = 0x83,  // redial the last number
    KEY_DISC = 0x8E,        // call disconnected or rejected at the headset
    KEY_MIC = 0x8F,         // microphone mute changed at the headset
    KEY_OFFHOOK = 0x93,     // call answered or started
    KEY_ONHOOK = 0x94,      // call ended
    KEY_RETRIEVE = 0xFC,    // held call retrieved
    KEY_HOLD = 0xFD,        // call put on hold
    KEY_INCALL = 0xFE,      // incoming call ringing
};

// The web client's name of a key ("EHS_TALK", "MUTE", ...), null for a code without one.
const char* HookKeyWebName(u8 key);
// The key of a web-client name (exact, case-sensitive); false for an unknown name.
bool HookKeyFromWebName(const char* name, u8* key);
// The program's log name of a key ("KEY_EHS_TALK", ...), null for a code without one.
const char* HookKeyLogName(u8 key);
