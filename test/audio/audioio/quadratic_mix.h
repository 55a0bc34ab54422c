#pragma once
// The conference mix added up one by one, O(N^2) a sample for N parties: what each party hears
// (the local signal and every other party) and the loudspeaker (every party), each saturated.
// The reference of the mix's test and benchmark.
#include "sdk/common/base/types.h"

inline i16 QuadraticSaturate(i32 v)
{
    return static_cast<i16>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}

inline void QuadraticMix(const i16* local, const i16* const* parts, unsigned partCount, unsigned samples,
                         i16* const* heard, i16* speaker)
{
    for (unsigned i = 0; i < partCount; i++)
        for (unsigned n = 0; n < samples; n++) {
            i32 sum = local[n];
            for (unsigned j = 0; j < partCount; j++)
                if (j != i) sum += parts[j][n];
            heard[i][n] = QuadraticSaturate(sum);
        }
    for (unsigned n = 0; n < samples; n++) {
        i32 sum = 0;
        for (unsigned j = 0; j < partCount; j++) sum += parts[j][n];
        speaker[n] = QuadraticSaturate(sum);
    }
}
