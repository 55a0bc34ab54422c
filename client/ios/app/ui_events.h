#pragma once
// The numbers of the UI events on the event ring that the call provider and the notifications
// send to the core.
#include "sdk/common/base/types.h"

constexpr u32 eventCommand = 1;
constexpr u32 eventCxStartCall = 18;
constexpr u32 eventCxAnswerCall = 19;
constexpr u32 eventCxEndCall = 20;
constexpr u32 eventCxSetHeld = 21;
constexpr u32 eventCxSetMuted = 22;
constexpr u32 eventCxPlayDtmf = 24;
constexpr u32 eventCallError = 25;
constexpr u32 eventCxUnavailable = 26;
constexpr u32 eventCxAudioRoute = 36;
constexpr u32 eventCxCheckIncomingCall = 37;
