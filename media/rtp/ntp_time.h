#pragma once
// The wall clock as sender reports carry it: 64-bit NTP timestamps (seconds since 1900 and a
// binary fraction), their middle 32 bits that LSR echoes, and RTP clocks that follow the wall
// clock (video's 90 kHz).
#include "sdk/common/base/types.h"

// ms since 1970 (MsClock) as an NTP timestamp.
u64 NtpFromUnixMs(u64 ms);
inline u32 NtpMiddle(u64 ntp) { return (u32)(ntp >> 16); }
// The instant ms (since 1970) on an RTP clock of rate Hz whose zero is the epoch.
u32 RtpClockAt(u64 ms, u32 rate);
