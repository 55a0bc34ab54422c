#include "sdk/common/time/str_date.h"
#include "sdk/common/text/str_format.h"

#include <cstring>

namespace {

const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool Leap(i64 year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int MonthLength(i64 year, int month)
{
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return lengths[month] + (month == 1 && Leap(year));
}

bool Digit(char c)
{
    return c >= '0' && c <= '9';
}

// Up to nine digits; null when there are none.
const char* Number(const char* p, int* out)
{
    if (!Digit(*p)) return nullptr;
    int v = 0;
    for (int n = 0; Digit(*p); p++, n++) {
        if (n >= 9) return nullptr;
        v = v * 10 + (*p - '0');
    }
    *out = v;
    return p;
}

// The month of a name, -1 when it is none: a parser must not take an unknown name for January.
int MonthOf(const char* p, size_t len)
{
    if (len < 3) return -1;
    for (int i = 0; i < 12; i++) {
        if (!memcmp(p, kMonths[i], 3)) return i;
    }
    return -1;
}

struct Fields {
    int year, month, day, hour, minute, second; // month 0..11, full year
};

// Seconds since 1970 of valid fields, else 0.
i64 Seconds(const Fields& f)
{
    if (f.year < 1970 || f.month < 0 || f.month > 11 || f.day < 1 || f.day > MonthLength(f.year, f.month) ||
        f.hour > 23 || f.minute > 59 || f.second > 59 || f.hour < 0 || f.minute < 0 || f.second < 0)
        return 0;
    return str::days_since_epoch(f.year, f.month + 1, f.day) * 86400 + f.hour * 3600 + f.minute * 60 + f.second;
}

// Words between the separators of the web date forms.
struct Words {
    const char* begin[8];
    size_t len[8];
    int count = 0;

    explicit Words(const char* text)
    {
        for (const char* p = text; p && *p && count < 8;) {
            while (*p && strchr(" :-,", *p)) p++;
            if (!*p) break;
            begin[count] = p;
            while (*p && !strchr(" :-,", *p)) p++;
            len[count] = (size_t)(p - begin[count]);
            count++;
        }
    }

    // A word made of digits only.
    bool Num(int i, int* out) const
    {
        if (i >= count || len[i] > 9) return false;
        const char* end = Number(begin[i], out);
        return end == begin[i] + len[i];
    }
    int Month(int i) const { return i < count ? MonthOf(begin[i], len[i]) : -1; }
};

bool Time(const Words& w, int at, Fields* f)
{
    return w.Num(at, &f->hour) && w.Num(at + 1, &f->minute) && w.Num(at + 2, &f->second);
}

}

int str::month_index(const char* text)
{
    int m = text ? MonthOf(text, strnlen(text, 3)) : -1;
    return m < 0 ? 0 : m;
}

i64 str::days_since_epoch(i64 year, int month, int day)
{
    // Days from civil (H. Hinnant's algorithm), exact for any Gregorian date.
    year -= month <= 2;
    i64 era = (year >= 0 ? year : year - 399) / 400;
    i64 yoe = year - era * 400;
    i64 doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    i64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

i64 str::days_since_1970(int day, int month, int year)
{
    if (month < 0 || month > 11) return 0;
    i64 full = 1900 + (i64)year;
    i64 days = kDaysBefore[month] + (month >= 2 && Leap(full)) + day - 1;
    for (i64 y = 1970; y < full; y++) days += Leap(y) ? 366 : 365;
    return days;
}

bool str::valid_date(int day, int month, int year, int hour, int minute, int second)
{
    return year >= 1970 && month < 13 && day >= 1 && day <= 31 && hour < 24 && minute < 60 && second < 60;
}

// The UTC fields of time; false (and an empty text) when there are none or no room.
static bool UtcFields(i64 time, char* out, int size, struct tm* f)
{
    time_t t = (time_t)time;
    if (!out || size <= 0) return false;
    out[0] = 0;
    return gmtime_r(&t, f) != nullptr;
}

int str::iso8601(i64 time, char* out, int size)
{
    struct tm f;
    if (!UtcFields(time, out, size, &f)) return 0;
    return str_snprintf(out, size, "%04i-%02i-%02iT%02i:%02i:%02iZ", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday,
                        f.tm_hour, f.tm_min, f.tm_sec);
}

int str::rfc1123(i64 time, char* out, int size)
{
    struct tm f;
    if (!UtcFields(time, out, size, &f)) return 0;
    return str_snprintf(out, size, "%s, %2.2u %s %u %2.2u:%2.2u:%2.2u GMT", kDays[f.tm_wday], f.tm_mday,
                        kMonths[f.tm_mon], f.tm_year + 1900, f.tm_hour, f.tm_min, f.tm_sec);
}

i64 str::parse_iso8601(const char* text)
{
    if (!text) return 0;
    int n[6];
    const char* p = text;
    for (int i = 0; i < 6; i++) {
        if (i && !*p++) return 0;   // one separator of any kind
        if (!(p = Number(p, &n[i]))) return 0;
    }
    if (*p == '.' || *p == ',') {
        for (p++; Digit(*p); p++) {
        }
    }
    if (*p == 'Z') p++;
    i64 offset = 0;
    if (*p == '+' || *p == '-') {
        bool west = *p++ == '-';
        int hh, mm = 0;
        if (!Digit(p[0]) || !Digit(p[1])) return 0;
        hh = (p[0] - '0') * 10 + (p[1] - '0');
        p += 2;
        if (*p == ':') p++;
        if (Digit(p[0]) && Digit(p[1])) {
            mm = (p[0] - '0') * 10 + (p[1] - '0');
            p += 2;
        }
        if (hh > 23 || mm > 59) return 0;
        offset = (hh * 3600 + mm * 60) * (west ? -1 : 1);
    }
    if (*p) return 0;
    i64 t = Seconds({n[0], n[1] - 1, n[2], n[3], n[4], n[5]});
    return t ? t - offset : 0;
}

i64 str::parse_rfc1123(const char* text)
{
    Words w(text);
    Fields f;
    f.month = w.Month(2);
    if (!w.Num(1, &f.day) || !w.Num(3, &f.year) || !Time(w, 4, &f)) return 0;
    return Seconds(f);
}

i64 str::parse_rfc850(const char* text)
{
    Words w(text);
    Fields f;
    f.month = w.Month(2);
    if (!w.Num(1, &f.day) || !w.Num(3, &f.year) || !Time(w, 4, &f)) return 0;
    if (f.year < 100) f.year += f.year > 69 ? 1900 : 2000;
    return Seconds(f);
}

i64 str::parse_asctime(const char* text)
{
    Words w(text);
    Fields f;
    f.month = w.Month(1);
    if (!w.Num(2, &f.day) || !Time(w, 3, &f) || !w.Num(6, &f.year)) return 0;
    return Seconds(f);
}

bool str::parse_dmy(const char* text, const char** end, struct tm* fields)
{
    if (!text || !fields) return false;
    memset(fields, 0, sizeof(*fields));
    int d, m, y;
    const char* p = Number(text, &d);
    if (!p || *p != '.' || !(p = Number(p + 1, &m)) || *p != '.' || !(p = Number(p + 1, &y))) return false;
    fields->tm_mday = d;
    fields->tm_mon = m - 1;
    fields->tm_year = y > 1900 ? y - 1900 : y;
    int hh, mm, ss;
    const char* q;
    if (*p == '-' && (q = Number(p + 1, &hh)) && *q == ':' && (q = Number(q + 1, &mm)) && *q == ':' &&
        (q = Number(q + 1, &ss))) {
        fields->tm_hour = hh;
        fields->tm_min = mm;
        fields->tm_sec = ss;
        p = q;
    }
    if (end) *end = p;
    return true;
}
