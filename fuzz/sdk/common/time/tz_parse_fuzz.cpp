// Outside TZ rule strings: the parser stays inside the text, reports where it stopped, and a
// zone it accepts answers every time with one of its two offsets.
#include <cstdlib>
#include <cstring>
#include <string>

#include "sdk/common/time/tz_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text((const char*)data, size);
    TzRules tz;
    unsigned error = 12345;
    bool ok = tz_parse(text.c_str(), &tz, &error);
    if (error > strlen(text.c_str())) abort();
    if (!ok) return 0;
    if (error != 0 || tz.count > TZ_MAX_TRANSITIONS || tz.count < 2) abort();
    for (i64 t : {(i64)-1, (i64)0, (i64)1e9, (i64)2e9, (i64)5e9}) {
        i32 o = tz_offset(t, tz);
        if (o != tz.standardOffset && o != tz.daylightOffset) abort();
    }
    TzRule rule;
    tz_parse_rule(text.c_str(), &rule);
    return 0;
}
