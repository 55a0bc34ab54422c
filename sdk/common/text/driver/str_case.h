#pragma once
// ASCII and Latin-1 case changes.
#include "sdk/common/base/types.h"

namespace str {

// a-z to A-Z in place, up to the terminator or len bytes.
void to_upper(char* text);
void n_to_upper(char* buffer, int len);
// A-Z to a-z in place over len bytes.
void n_to_lower(char* buffer, int len);
char char_to_lower(char c);
char char_to_upper(char c);
// Latin-1 lower case of a byte (A-Z, U+00C0..U+00DE without U+00D7).
byte char_lower_latin1(byte c);
// Latin-1 upper case of a byte; 0xFF stays, since its upper case U+0178 is not Latin-1.
byte char_upper_latin1(byte c);

}
