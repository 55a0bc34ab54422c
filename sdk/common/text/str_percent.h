#pragma once
// Percent-decoding of the parts of a URL, and the UTF-8 check that goes with it. "+" stays "+":
// only a query written by a form means a space by it (url_decode).
#include <optional>
#include <string>
#include <string_view>

namespace str {

// Lenient keeps a "%" that two hexadecimal digits do not follow as it is and takes any bytes;
// Strict refuses such a "%" and a result that is not UTF-8.
enum class PercentMode { Lenient, Strict };

// "%XX" (either case) as that byte, a "%00" included. Nothing only in Strict mode.
std::optional<std::string> percent_decode(std::string_view text, PercentMode mode);

// Well-formed UTF-8: no cut sequence, overlong form, surrogate or value past U+10FFFF.
bool is_utf8(std::string_view text);

}
