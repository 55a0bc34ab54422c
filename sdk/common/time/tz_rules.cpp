#include "sdk/common/time/tz_rules.h"

#include <cstring>

namespace {

bool Leap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

bool Digit(char c)
{
    return c >= '0' && c <= '9';
}

// A decimal number of at most six digits up to max; null when none or too big.
const char* Number(const char* p, int max, int* out)
{
    if (!Digit(*p)) return nullptr;
    int v = 0;
    for (int n = 0; Digit(*p); p++, n++) {
        if (n >= 6) return nullptr;
        v = v * 10 + (*p - '0');
    }
    if (v > max) return nullptr;
    *out = v;
    return p;
}

// A zone name: letters up to a digit, sign or comma, or any text between '<' and '>'. Null
// when shorter than three characters.
const char* Name(const char* p)
{
    const char* start = p;
    if (*p == '<') {
        const char* close = strchr(p + 1, '>');
        if (!close || close - p - 1 < 3) return nullptr;
        return close + 1;
    }
    while (*p && !Digit(*p) && *p != '+' && *p != '-' && *p != ',') p++;
    return p - start < 3 ? nullptr : p;
}

const char* SignedHms(const char* p, i32* out)
{
    int sign = 1;
    if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
    i32 v;
    p = tz_parse_hms(p, &v);
    if (p) *out = sign * v;
    return p;
}

const int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

i32 Clamp32(i64 v)
{
    return v > 0x7FFFFFFF ? 0x7FFFFFFF : v < -0x7FFFFFFF - 1 ? -0x7FFFFFFF - 1 : (i32)v;
}

bool Fail(const char* text, const char* at, unsigned* errorPos)
{
    if (errorPos) *errorPos = (unsigned)(at - text);
    return false;
}

}

const char* tz_parse_hms(const char* text, i32* out)
{
    int h, m = 0, s = 0;
    const char* p = text ? Number(text, 167, &h) : nullptr;
    if (!p) return nullptr;
    if (*p == ':') {
        if (!(p = Number(p + 1, 59, &m))) return nullptr;
        if (*p == ':' && !(p = Number(p + 1, 60, &s))) return nullptr;
    }
    *out = h * 3600 + m * 60 + s;
    return p;
}

const char* tz_parse_offset(const char* text, i32* out)
{
    return text ? SignedHms(text, out) : nullptr;
}

const char* tz_parse_rule(const char* text, TzRule* rule)
{
    if (!text) return nullptr;
    const char* p = text;
    int a, b, c;
    memset(rule, 0, sizeof(*rule));
    if (*p == 'M') {
        if (!(p = Number(p + 1, 12, &a)) || a < 1 || *p != '.') return nullptr;
        if (!(p = Number(p + 1, 5, &b)) || b < 1 || *p != '.') return nullptr;
        if (!(p = Number(p + 1, 6, &c))) return nullptr;
        rule->kind = TzRule::MONTH_WEEK_DAY;
        rule->month = (u8)a;
        rule->week = (u8)b;
        rule->day = (u16)c;
    }
    else if (*p == 'J') {
        if (!(p = Number(p + 1, 365, &a)) || a < 1) return nullptr;
        rule->kind = TzRule::JULIAN;
        rule->day = (u16)a;
    }
    else {
        if (!(p = Number(p, 365, &a))) return nullptr;
        rule->kind = TzRule::ZERO_BASED;
        rule->day = (u16)a;
    }
    rule->time = 7200;
    if (*p == '/') p = SignedHms(p + 1, &rule->time);
    return p;
}

i64 tz_rule_time(i64 yearStart, int year, const TzRule& rule, i32 offset)
{
    bool leap = Leap(year);
    int day;
    if (rule.kind == TzRule::JULIAN) {
        day = rule.day - 1 + (leap && rule.day >= 60 ? 1 : 0);
    }
    else if (rule.kind == TzRule::ZERO_BASED) {
        day = rule.day;
    }
    else {
        int m = rule.month - 1;
        day = 0;
        for (int i = 0; i < m; i++) day += kMonthDays[i] + (i == 1 && leap);
        int length = kMonthDays[m] + (m == 1 && leap);
        // Weekday of the month's first day (0 Sunday), by the Gregorian congruence.
        static const int t[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
        int y = m < 2 ? year - 1 : year;
        int first = (y + y / 4 - y / 100 + y / 400 + t[m] + 1) % 7;
        int d = (rule.day - first + 7) % 7;
        for (int w = 1; w < rule.week && d + 7 < length; w++) d += 7;
        day += d;
    }
    return yearStart + (i64)day * 86400 + rule.time + offset;
}

bool tz_parse(const char* text, TzRules* rules, unsigned* errorPos)
{
    memset(rules, 0, sizeof(*rules));
    if (errorPos) *errorPos = 0;
    if (!text || !*text) return false;
    const char* p = Name(text);
    if (!p) return Fail(text, text + (text[0] == '<' ? 0 : strcspn(text, "0123456789+-,")), errorPos);
    i32 stdPosix, dstPosix;
    const char* q = tz_parse_offset(p, &stdPosix);
    if (!q) return Fail(text, p, errorPos);
    p = q;
    if (!*p) {
        rules->transitions[0] = {0, -stdPosix};
        rules->transitions[1] = {0x7FFFFFFF, -stdPosix};
        rules->count = 2;
        rules->standardOffset = rules->daylightOffset = -stdPosix;
        return true;
    }
    if (!(q = Name(p))) return Fail(text, p, errorPos);
    p = q;
    dstPosix = stdPosix - 3600;
    if (Digit(*p) || *p == '+' || *p == '-') {
        if (!(q = tz_parse_offset(p, &dstPosix))) return Fail(text, p, errorPos);
        p = q;
    }
    if (*p != ',' && *p != ';') return Fail(text, p, errorPos);
    TzRule startRule, endRule;
    if (!(q = tz_parse_rule(p + 1, &startRule))) return Fail(text, p + 1, errorPos);
    p = q;
    if (*p != ',') return Fail(text, p, errorPos);
    if (!(q = tz_parse_rule(p + 1, &endRule))) return Fail(text, p + 1, errorPos);
    p = q;
    if (*p) return Fail(text, p, errorPos);

    i64 yearStart = 0;
    for (int year = 1970; year <= 2037; year++) {
        i64 start = tz_rule_time(yearStart, year, startRule, stdPosix);
        i64 end = tz_rule_time(yearStart, year, endRule, dstPosix);
        TzTransition toDst = {Clamp32(start), -dstPosix};
        TzTransition toStd = {Clamp32(end), -stdPosix};
        rules->transitions[rules->count++] = start < end ? toDst : toStd;
        rules->transitions[rules->count++] = start < end ? toStd : toDst;
        yearStart += Leap(year) ? 31622400 : 31536000;
    }
    rules->standardOffset = -stdPosix;
    rules->daylightOffset = -dstPosix;
    return true;
}

i32 tz_offset(i64 time, const TzRules& rules)
{
    if (rules.count <= 2) return rules.standardOffset;
    const TzTransition* t = rules.transitions;
    if (time < t[0].start) return t[1].offset;
    // About two transitions a year: the year count is a start at or before the answer, kept
    // inside the table for times beyond its last year.
    i64 guess = time / 31536000;
    u32 i = guess >= (i64)rules.count ? rules.count - 1 : (u32)guess;
    while (i > 0 && t[i].start > time) i--;
    while (i + 1 < rules.count && t[i + 1].start <= time) i++;
    return t[i].offset;
}
