#pragma once
// The names a viewer gives its keys, mapped to macOS virtual key codes.

// The code of the key name (case-sensitive); 0 for a name the table does not know.
int RemoteKeyCode(const char* name);
// A physical key ("code") that types a letter or one of the few punctuation keys that are typed
// without modifiers.
bool RemoteIsLetterKey(const char* code);
