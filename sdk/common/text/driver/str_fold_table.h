#pragma once
// U+0000..U+07FF to one 8-bit character: Latin-1 itself, Latin letters with marks to their
// basic letter, anything else to '-' or a close single character (generated table).
#include "sdk/common/base/types.h"

namespace str {
extern const byte fold_table[2048];
}
