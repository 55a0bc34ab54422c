#pragma once
// Sync marks of the simulated devices, a test control read from the environment at the first
// use: HUBLIO_AV_MARKS=PERIOD_MS:LENGTH_MS puts a mark of LENGTH_MS at the start of every
// PERIOD_MS of the steady clock (CLOCK_MONOTONIC, which every process of the machine shares).
// During a mark the cameras' pictures flash white outside the pattern's counter band; the
// microphones play their loop (HUBLIO_AUDIO_MICROPHONE) only during marks, silence between.
// Both go by the time a picture or sample is captured, so a far peer sees each flash together
// with a burst of the tone, offset only by what the call did to them.
#include <cstdint>

// False when no marks are set (the devices play and show as without the setting).
bool AvMarksSet();
// True when the steady-clock time (nanoseconds since the clock's start) lies in a mark.
bool AvMarkAt(int64_t steadyNs);
