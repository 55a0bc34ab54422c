#pragma once
// Fixed-point FIR resampler for whole-number and small rational rate ratios.
//
// Types: 0 = 2:1, 1 = 3:1, 2 = 4:1, 3 = 6:1, 4 = 3:2, 5 = 4:3, 6 = 8:3 (down-sampling) and the
// inverse ratios for up-sampling. Each instance keeps a circular input history, so a stream can
// be processed in blocks of any size that fits the type's block structure.
#include "sdk/common/base/types.h"

constexpr u16 kResamplerTypes = 7;
constexpr u16 kResamplerDownHistory = 241;
constexpr u16 kResamplerUpHistory = 40;

struct ResamplerDownState {
    u16 type;
    u16 pos;  // next write position, which is also the oldest sample
    i16 history[kResamplerDownHistory];
};

struct ResamplerUpState {
    u16 type;
    u16 pos;
    i16 history[kResamplerUpHistory];
};

// Clears the type's history; a type above 6 makes the down-sampler produce nothing.
void ResamplerDownInit(ResamplerDownState* state, u16 type);

// Produces outCount samples from the matching number of inputs: 2, 3, 4 or 6 per output for
// types 0 to 3; whole blocks of 3 -> 2 (type 4), 4 -> 3 (type 5) and 8 -> 3 (type 6) only.
// out may be the same buffer as in.
void ResamplerDown(ResamplerDownState* state, const i16* in, u16 outCount, i16* out);

void ResamplerUpInit(ResamplerUpState* state, u16 type);

// Consumes inCount samples: 2, 3, 4 or 6 outputs per input for types 0 to 3; whole blocks of
// 2 -> 3 (type 4), 3 -> 4 (type 5) and 3 -> 8 (type 6) only. Works in place when the input
// sits at the tail of the output buffer: every input is read before its outputs are written.
void ResamplerUp(ResamplerUpState* state, const i16* in, u16 inCount, i16* out);
