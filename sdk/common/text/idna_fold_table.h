#pragma once
// Nameprep case folding for U+0000..U+FFFF (generated table), sorted by code point.
#include "sdk/common/base/types.h"

struct IdnaFold {
    u16 from;
    u8 count;   // 1 to 4 code points
    u16 to[4];
};

extern const IdnaFold idna_fold_table[];
extern const unsigned idna_fold_count;
