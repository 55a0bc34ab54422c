#pragma once
// POSIX TZ rule strings ("CET-1CEST,M3.5.0,M10.5.0/3") turned into the transitions of the years
// 1970 to 2037. Offsets in the text are POSIX (positive west); offsets stored are seconds east.
#include "sdk/common/base/types.h"

#define TZ_MAX_TRANSITIONS 136

struct TzTransition {
    i32 start;   // seconds since 1970 (UTC)
    i32 offset;  // seconds east of UTC from start on
};

struct TzRules {
    TzTransition transitions[TZ_MAX_TRANSITIONS];
    u32 count;
    i32 standardOffset;
    i32 daylightOffset;
};

// Start or end of daylight-saving time.
struct TzRule {
    enum { JULIAN = 0, ZERO_BASED = 1, MONTH_WEEK_DAY = 2 };
    u8 kind;
    u16 day;     // Jn: 1..365, n: 0..365, Mm.w.d: weekday 0..6
    u8 week;     // 1..5, 5 the last
    u8 month;    // 1..12
    i32 time;    // seconds after local midnight, may be negative or beyond a day
};

// A name in <> may hold digits and signs, as the tz database writes "<+04>-4". False for a
// malformed text, with *errorPos where parsing stopped.
bool tz_parse(const char* text, TzRules* rules, unsigned* errorPos);
// [+|-]hh[:mm[:ss]]; null when malformed.
const char* tz_parse_offset(const char* text, i32* out);
// hh (0..167)[:mm (0..59)[:ss (0..60)]]; null when a part is missing or out of range.
const char* tz_parse_hms(const char* text, i32* out);
// Mm.w.d, Jn or n, optionally "/" and a time (signed, up to 167 hours); 02:00:00 without.
const char* tz_parse_rule(const char* text, TzRule* rule);
// The rule's instant in the year that starts at yearStart (UTC seconds); offset is the POSIX
// offset of the time in force before the change.
i64 tz_rule_time(i64 yearStart, int year, const TzRule& rule, i32 offset);
// Seconds east of UTC in force at time.
i32 tz_offset(i64 time, const TzRules& rules);
