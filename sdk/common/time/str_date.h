#pragma once
// The date texts of web protocols (RFC 1123, RFC 850, asctime) and ISO 8601 / RFC 3339, with
// their parsers. Times are seconds since 1970 (UTC); a parser gives 0 for a text it refuses.
#include <ctime>

#include "sdk/common/base/types.h"

namespace str {

// "1994-11-06T08:49:37Z"; returns the length.
int iso8601(i64 time, char* out, int size);
// "Sun, 06 Nov 1994 08:49:37 GMT"; returns the length.
int rfc1123(i64 time, char* out, int size);
// Six numbers (year, month, day, hour, minute, second) each behind one separator, an optional
// fraction of a second, then optionally 'Z' and/or a zone offset [+|-]hh[:]mm.
i64 parse_iso8601(const char* text);
// "Sun, 06 Nov 1994 08:49:37 GMT"
i64 parse_rfc1123(const char* text);
// "Sunday, 06-Nov-94 08:49:37 GMT"; a two-digit year above 69 is 19xx, else 20xx.
i64 parse_rfc850(const char* text);
// "Sun Nov  6 08:49:37 1994"
i64 parse_asctime(const char* text);
// 0..11 for Jan..Dec in the first three characters; 0 for anything else.
int month_index(const char* text);
// Days from 1970-01-01 to day (1..31) of month index (0..11) of the year since 1900; for years
// up to 1970 only the days of that year.
i64 days_since_1970(int day, int month, int year);
// Days from 1970-01-01 to the date, proleptic Gregorian, negative before 1970.
i64 days_since_epoch(i64 year, int month, int day);
bool valid_date(int day, int month, int year, int hour, int minute, int second);
// "d.m.y[-hh:mm:ss]" into fields (month 0..11, year since 1900 when above 1900); *end behind it.
bool parse_dmy(const char* text, const char** end, struct tm* fields);

}
