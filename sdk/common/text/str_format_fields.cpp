// Address and date texts that the printf engine pads as one field.
#include <ctime>

#include "sdk/common/text/str_format_sink.h"

namespace {

// Bounded builder for a scratch field; keeps room for the terminator.
struct ScratchText {
    char* start;
    FormatSink sink;

    ScratchText(char* out, int size) : start(out), sink{out, out + (size > 0 ? size - 1 : 0)} {}

    void Int(i64 v, int minDigits)
    {
        char buf[24];
        char* end = buf + sizeof(buf);
        u64 m = v < 0 ? 0 - (u64)v : (u64)v;
        char* s = FormatDecimal(m, end);
        // Same as %0<minDigits>i: the sign counts towards the width.
        if (v < 0) sink.Put('-');
        sink.Fill('0', minDigits - (end - s) - (v < 0 ? 1 : 0));
        sink.Put(s, (size_t)(end - s));
    }
    void Hex2(byte b)
    {
        static const char digits[] = "0123456789abcdef";
        sink.Put(digits[b >> 4]);
        sink.Put(digits[b & 15]);
    }
    int Finish()
    {
        if (sink.end >= start) *sink.p = 0;
        return (int)(sink.p - start);
    }
};

int NullText(char* out, int size)
{
    ScratchText t(out, size);
    t.sink.Put("NULL", 4);
    return t.Finish();
}

}  // namespace

int FormatIpv4(char* out, int size, const byte* addr)
{
    if (size <= 0) return 0;
    if (!addr) return NullText(out, size);
    ScratchText t(out, size);
    for (int i = 0; i < 4; i++) {
        if (i) t.sink.Put('.');
        t.Int(addr[i], 1);
    }
    return t.Finish();
}

int FormatMac(char* out, int size, const byte* mac)
{
    if (size <= 0) return 0;
    if (!mac) return NullText(out, size);
    ScratchText t(out, size);
    for (int i = 0; i < 6; i++) {
        if (i) t.sink.Put('-');
        t.Hex2(mac[i]);
    }
    return t.Finish();
}

int FormatDate(char* out, int size, const struct tm* tm, bool compact)
{
    if (size <= 0) return 0;
    if (!tm) return NullText(out, size);
    ScratchText t(out, size);
    i64 year = (i64)tm->tm_year + 1900;
    i64 month = (i64)tm->tm_mon + 1;
    if (compact) {
        // 20240305-090703
        t.Int(year, 4);
        t.Int(month, 2);
        t.Int(tm->tm_mday, 2);
        t.sink.Put('-');
        t.Int(tm->tm_hour, 2);
        t.Int(tm->tm_min, 2);
        t.Int(tm->tm_sec, 2);
    } else {
        // 05.03.2024-09:07:03
        t.Int(tm->tm_mday, 2);
        t.sink.Put('.');
        t.Int(month, 2);
        t.sink.Put('.');
        t.Int(year, 4);
        t.sink.Put('-');
        t.Int(tm->tm_hour, 2);
        t.sink.Put(':');
        t.Int(tm->tm_min, 2);
        t.sink.Put(':');
        t.Int(tm->tm_sec, 2);
    }
    return t.Finish();
}
