#pragma once
// Clock readings and times as texts and broken-down fields, in UTC or in a zone of TzRules.
// Milliseconds since 1970 in, formatting by the system's time functions.
#include <ctime>

#include "sdk/common/base/types.h"

struct TzRules;

i64 time_now_s();
i64 time_now_us();
// "YYYY-MM-DD hh:mm:ss.uuuuuu" of the system's local time; empty when the clock fails.
void time_local_text(char* out, unsigned size);
// "YYYY-MM-DDThh:mm:ssZ".
void time_iso8601_ms(char* out, unsigned size, i64 ms);
// "Sun, 06 Nov 1994 08:49:37 GMT"; nothing when size is below 30.
void time_rfc1123_ms(char* out, unsigned size, i64 ms);
i64 time_local_ms(i64 ms, const TzRules& rules);
i64 time_now_local_ms(const TzRules& rules);
// strftime of the UTC time or the zone's local time; returns the length (0 when it did not fit).
unsigned time_format_utc(char* out, unsigned size, const char* format, i64 ms);
unsigned time_format_local(char* out, unsigned size, const char* format, i64 ms, const TzRules& rules);
bool time_utc_fields(i64 ms, struct tm* out);
bool time_local_fields(i64 ms, struct tm* out, const TzRules& rules);
// Normalises a local broken-down time through mktime; false when it is not valid.
bool time_normalize(struct tm* fields);
// The time whose UTC broken-down time equals fields; false when no time has them (a negative
// year, a field out of its range, a day the month lacks).
bool time_from_utc_fields(const struct tm* fields, i64* out);
