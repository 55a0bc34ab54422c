#include <unicode/ustring.h>

#include "bench/sdk/common/text/driver/utf8_bench.h"

bool utf8_bench::IcuValid(const char* text, size_t n)
{
    // Preflighting converts nothing and stops at the first invalid sequence.
    UErrorCode error = U_ZERO_ERROR;
    int32_t units = 0;
    u_strFromUTF8(nullptr, 0, &units, text, (int32_t)n, &error);
    return error == U_BUFFER_OVERFLOW_ERROR || U_SUCCESS(error);
}

size_t utf8_bench::IcuToUtf16(const char* text, size_t n, uint16_t* out, size_t room)
{
    UErrorCode error = U_ZERO_ERROR;
    int32_t units = 0;
    u_strFromUTF8((UChar*)out, (int32_t)room, &units, text, (int32_t)n, &error);
    return U_SUCCESS(error) ? (size_t)units : 0;
}
