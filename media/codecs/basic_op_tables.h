#pragma once
// Interpolation tables of the Recommendations' Log2, Pow2 and Inv_sqrt.
#include "media/codecs/basic_op.h"

namespace basic_op {

extern const Word16 kLog2Table[33];     // log2(1 + i/32) in Q15
extern const Word16 kPow2Table[33];     // 2^(i/32) in Q14
extern const Word16 kInvSqrtTable[49];  // 1/sqrt(1 + i/16) in Q15

}  // namespace basic_op
