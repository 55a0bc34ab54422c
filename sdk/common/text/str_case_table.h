#pragma once
// Upper-case form of every code point U+0000..U+07FF (generated table).
#include "sdk/common/base/types.h"

namespace str {
extern const u16 case_table[2048];
}
