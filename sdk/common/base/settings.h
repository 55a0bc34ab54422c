#pragma once
// Persistence hooks of the platform's settings store. Nothing is stored on this platform, so
// every component starts from its defaults on each launch.

// Stores text under key (here: nothing happens).
void SettingsWrite(const char* key, const char* text);
// The text stored under key; always null here (nothing stored).
char* SettingsRead(const char* key);
