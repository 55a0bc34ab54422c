// Links from other applications and proxy URLs are percent-decoded: both modes on any text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sdk/common/text/str_percent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<std::string> lenient = str::percent_decode(text, str::PercentMode::Lenient);
    // Lenient always answers, and an escape only ever shortens the text.
    if (!lenient || lenient->size() > size) abort();
    std::optional<std::string> strict = str::percent_decode(text, str::PercentMode::Strict);
    if (!strict) return 0;
    // Where Strict answers, the two agree and the result is UTF-8.
    if (*strict != *lenient || !str::is_utf8(*strict)) abort();
    return 0;
}
