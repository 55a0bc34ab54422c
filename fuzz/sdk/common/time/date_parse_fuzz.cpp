// Outside date texts: every parser stays inside the text, and a moment one of them accepts is
// written and read back unchanged.
#include <cstdlib>
#include <string>

#include "sdk/common/time/str_date.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text((const char*)data, size);
    const char* t = text.c_str();
    char out[64];
    for (i64 v : {str::parse_rfc1123(t), str::parse_rfc850(t), str::parse_asctime(t)}) {
        if (v <= 0) continue;
        str::rfc1123(v, out, sizeof(out));
        if (str::parse_rfc1123(out) != v) abort();
    }
    i64 iso = str::parse_iso8601(t);
    if (iso > 0) {
        str::iso8601(iso, out, sizeof(out));
        if (str::parse_iso8601(out) != iso) abort();
    }
    struct tm fields;
    const char* end = nullptr;
    if (str::parse_dmy(t, &end, &fields) && (end < t || end > t + text.size())) abort();
    return 0;
}
