#pragma once
// Process-wide AES tables, computed at the first key set-up (see aes_tables_build).
#include "sdk/common/base/types.h"

struct aes_tables {
    u8 sbox[256];
    u8 invSbox[256];
    u32 te[4][256];     // S-box times the MixColumns column {2,1,1,3}, in the four byte rotations
    u32 td[4][256];     // inverse S-box times {0E,09,0D,0B}, in the four byte rotations
    u32 teLast[4][256]; // S-box byte alone, in byte position 3, 2, 1, 0 of the word
    u32 tdLast[4][256]; // inverse S-box byte alone, likewise
    u32 rcon[10];       // round constants, in the top byte
};

extern aes_tables g_aes;
