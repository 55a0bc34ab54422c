#pragma once
// Test view of the tone player: what it plays now.
#include <string>

struct TonePlaying {
    bool playing = false;   // a unit is started
    std::string path;       // the file it plays
    bool loop = false;
};
TonePlaying TonePlaybackNow();
