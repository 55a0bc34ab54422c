#pragma once
// Q15 filters of the polyphase resampler (see scripts/gen_resampler_tables.py). Symmetric
// filters keep their first half only (an odd length ends with the middle tap).
#include "sdk/common/types.h"

extern const i16 kDown0[17];
extern const i16 kDown1[25];
extern const i16 kDown2[33];
extern const i16 kDown3[49];
extern const i16 kDown4First[24];
extern const i16 kDown4Second[12];
extern const i16 kDown5[3][24];
extern const i16 kDown6[3][48];
extern const i16 kUpAligned[16];
extern const i16 kUpHalf[8];
extern const i16 kUpEighth[16];
extern const i16 kUpSixth[16];
extern const i16 kUpQuarter[16];
extern const i16 kUpThird[16];
extern const i16 kUpThreeEighths[16];
