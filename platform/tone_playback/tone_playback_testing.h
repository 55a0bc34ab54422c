#pragma once
// Test view of the tone player: what it plays now, and how often the alert sound played.
#include <string>

struct TonePlaying {
    bool playing = false;      // a tone is started (a unit or a system sound)
    bool systemSound = false;  // through the system-sound service, for want of an alert device
    std::string path;          // the file it plays
    bool loop = false;
};
TonePlaying TonePlaybackNow();
unsigned TonePlaybackAlertSounds();
// One play of the current system sound has finished (what the service reports on its thread).
void TonePlaybackSystemSoundFinished();
// Waits at most ms until no tone file is being decoded (a tone started just before then plays,
// or has failed); false when one still is.
bool TonePlaybackSettle(unsigned ms = 5000);
