#include "bench/sdk/common/text/driver/utf8_bench.h"
#include "sdk/common/text/driver/str_utf16.h"
#include "sdk/common/text/driver/str_utf8_step.h"

bool utf8_bench::OursValid(const char* text, size_t n)
{
    return str::is_utf8_n(text, (int)n);
}

size_t utf8_bench::OursToUtf16(const char* text, size_t n, uint16_t* out, size_t room)
{
    return (size_t)str::to_utf16(text, out, (int)room);
}
