#pragma once
// The local ICE user fragment (4 characters) and password (22 characters) of a media session.

constexpr int ICE_USER_FRAGMENT_LENGTH = 4;
constexpr int ICE_PASSWORD_LENGTH = 22;

// A new text (malloc) of len characters, each picked by six bits of the operating system's
// secure generator from a 64-place alphabet.
char* RandomIceString(int len);
