#pragma once
// The four 32-bit words the UI and the core thread share. Each is changed only by whole-word
// atomic read-modify-writes, so that several UI-side writers (the event producers, the network
// and audio-session posts) never lose one another's change.
#include <atomic>

#include "sdk/common/base/types.h"

// UI -> core: bits 0-13 event-ring producer index, 24-25 audio-session counter, 28 network-reset
// toggle, 29-30 connectivity counter, 31 stop toggle.
extern std::atomic<u32> MainRequestFlags;
// Core -> UI: the same fields as acknowledged (bits 0-13: the event ring's consumer index).
extern std::atomic<u32> MainAckFlags;
// Core: bit 31 flipped as the core thread's last action. UI: bit 31 flipped once that was seen.
extern std::atomic<u32> MainDoneFlags;
extern std::atomic<u32> MainDoneAckFlags;

constexpr u32 mainRingMask = 0x3fff;
constexpr u32 mainAudioSessionShift = 24;
constexpr u32 mainNetworkResetBit = 1u << 28;
constexpr u32 mainConnectivityShift = 29;
constexpr u32 mainStopBit = 1u << 31;
constexpr u32 mainCounterMask = 3;

// One atomic step each; they return the word as written.
u32 MainWordSetRingIndex(std::atomic<u32>& word, u32 index);
u32 MainWordToggle(std::atomic<u32>& word, u32 bit);
// Advances the 2-bit counter at shift by one, modulo 4, leaving every other bit alone.
u32 MainWordAdvance(std::atomic<u32>& word, u32 shift);

// Pending while the two words differ in bit 31.
bool MainStopPending();
bool MainCoreDone();

// Zeroes the four words (the UI does so before the core thread starts).
void MainWordsReset();
