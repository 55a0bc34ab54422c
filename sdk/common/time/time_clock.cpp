#include "sdk/common/time/time_clock.h"
#include "sdk/common/text/str_format.h"
#include "sdk/common/time/str_date.h"
#include "sdk/common/time/tz_rules.h"

#include <sys/time.h>

namespace {

i64 FloorDiv(i64 a, i64 b)
{
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

}

i64 time_now_s()
{
    return (i64)time(nullptr);
}

i64 time_now_us()
{
    struct timeval tv;
    if (gettimeofday(&tv, nullptr) != 0) return 0;
    return (i64)tv.tv_sec * 1000000 + tv.tv_usec;
}

void time_local_text(char* out, unsigned size)
{
    if (!out || !size) return;
    out[0] = 0;
    struct timeval tv;
    struct tm fields;
    if (gettimeofday(&tv, nullptr) != 0 || !localtime_r(&tv.tv_sec, &fields)) return;
    size_t n = strftime(out, size, "%Y-%m-%d %H:%M:%S", &fields);
    if (!n) {
        out[0] = 0;
        return;
    }
    str_snprintf(out + n, (int)(size - n), ".%06u", (unsigned)tv.tv_usec);
}

void time_iso8601_ms(char* out, unsigned size, i64 ms)
{
    time_format_utc(out, size, "%Y-%m-%dT%H:%M:%SZ", ms);
}

void time_rfc1123_ms(char* out, unsigned size, i64 ms)
{
    if (!out || size < 30) return;
    str::rfc1123(FloorDiv(ms, 1000), out, size);
}

i64 time_local_ms(i64 ms, const TzRules& rules)
{
    return ms + (i64)tz_offset(FloorDiv(ms, 1000), rules) * 1000;
}

i64 time_now_local_ms(const TzRules& rules)
{
    return time_local_ms(time_now_us() / 1000, rules);
}

bool time_utc_fields(i64 ms, struct tm* out)
{
    time_t t = (time_t)FloorDiv(ms, 1000);
    return out && gmtime_r(&t, out) != nullptr;
}

bool time_local_fields(i64 ms, struct tm* out, const TzRules& rules)
{
    return time_utc_fields(time_local_ms(ms, rules), out);
}

unsigned time_format_utc(char* out, unsigned size, const char* format, i64 ms)
{
    if (!out || !size) return 0;
    out[0] = 0;
    struct tm fields;
    if (!format || !time_utc_fields(ms, &fields)) return 0;
    size_t n = strftime(out, size, format, &fields);
    if (!n) out[0] = 0;
    return (unsigned)n;
}

unsigned time_format_local(char* out, unsigned size, const char* format, i64 ms, const TzRules& rules)
{
    return time_format_utc(out, size, format, time_local_ms(ms, rules));
}

bool time_normalize(struct tm* fields)
{
    if (!fields) return false;
    struct tm copy = *fields;
    if (mktime(&copy) == (time_t)-1) return false;
    *fields = copy;
    return true;
}

bool time_from_utc_fields(const struct tm* fields, i64* out)
{
    if (!fields || fields->tm_year < 0 || fields->tm_mon < 0 || fields->tm_mon > 11) return false;
    i64 days = str::days_since_epoch(fields->tm_year + 1900, fields->tm_mon + 1, 1) + fields->tm_mday - 1;
    i64 t = days * 86400 + fields->tm_hour * 3600 + fields->tm_min * 60 + fields->tm_sec;
    // Only fields that some time has: the conversion back must give them all again.
    struct tm check;
    time_t tt = (time_t)t;
    if (!gmtime_r(&tt, &check)) return false;
    if (check.tm_year != fields->tm_year || check.tm_mon != fields->tm_mon || check.tm_mday != fields->tm_mday ||
        check.tm_hour != fields->tm_hour || check.tm_min != fields->tm_min || check.tm_sec != fields->tm_sec)
        return false;
    *out = t;
    return true;
}
