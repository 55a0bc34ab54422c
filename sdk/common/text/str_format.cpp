#include "sdk/common/text/str_format.h"

#include <climits>
#include <cstring>
#include <ctime>

#include "sdk/common/text/str_format_sink.h"
#include "sdk/common/text/str_ip.h"

namespace {

const char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
const char kHexLower[] = "0123456789abcdef";
const char kHexUpper[] = "0123456789ABCDEF";

// Large enough that a huge width or precision cannot overflow the field arithmetic.
const int kMaxCount = 0x3FFFFFFF;

char* HexDigits(u64 v, char* end, const char* digits)
{
    do {
        *--end = digits[v & 15];
        v >>= 4;
    } while (v);
    return end;
}

int ReadCount(const char*& fmt)
{
    int n = 0;
    while (*fmt >= '0' && *fmt <= '9') {
        if (n < kMaxCount) n = n * 10 + (*fmt - '0');
        fmt++;
    }
    return n < kMaxCount ? n : kMaxCount;
}

// Writes one padded field: [spaces] sign prefix [zeros] precision-zeros text [spaces].
void EmitField(FormatSink& o, const FormatOptions& f, char sign, const char* prefix, int prefixLen,
               i64 precisionZeros, const char* text, size_t len, bool zeroPad)
{
    if (f.width < 0 && !sign && !prefixLen && !precisionZeros) {
        o.Put(text, len);
        return;
    }
    i64 pad = (i64)f.width - (sign ? 1 : 0) - prefixLen - precisionZeros - (i64)len;
    if (!f.left && !zeroPad) o.Fill(' ', pad);
    if (sign) o.Put(sign);
    if (prefixLen) o.Put(prefix, prefixLen);
    if (!f.left && zeroPad) o.Fill('0', pad);
    o.Fill('0', precisionZeros);
    o.Put(text, len);
    if (f.left) o.Fill(' ', pad);
}

void EmitInteger(FormatSink& o, const FormatOptions& f, u64 magnitude, char sign, char hexChar)
{
    char buf[24];
    char* end = buf + sizeof(buf);
    char* start;
    if (magnitude == 0 && f.precision == 0)
        start = end;
    else if (hexChar)
        start = HexDigits(magnitude, end, hexChar == 'X' ? kHexUpper : kHexLower);
    else
        start = FormatDecimal(magnitude, end);
    size_t len = (size_t)(end - start);
    i64 zeros = f.precision > (int)len ? f.precision - (i64)len : 0;
    char prefix[2] = {'0', hexChar};
    int prefixLen = (hexChar && f.alt && magnitude != 0) ? 2 : 0;
    EmitField(o, f, sign, prefix, prefixLen, zeros, start, len, f.zero && !f.left && f.precision < 0);
}

// Text forms (strings, addresses, dates): the precision cuts the text.
void EmitText(FormatSink& o, const FormatOptions& f, char sign, const char* text, size_t len)
{
    if (f.precision >= 0 && (size_t)f.precision < len) len = (size_t)f.precision;
    EmitField(o, f, sign, nullptr, 0, 0, text, len, f.zero && !f.left);
}

char SignFlag(const FormatOptions& f)
{
    return f.plus ? '+' : f.space ? ' ' : 0;
}

i64 SignedArg(const FormatOptions& f, va_list* ap)
{
    if (f.bits == 64) return va_arg(*ap, long long);
    if (f.bits == 16) return (short)va_arg(*ap, int);
    return va_arg(*ap, int);
}

u64 UnsignedArg(const FormatOptions& f, va_list* ap)
{
    if (f.bits == 64) return va_arg(*ap, unsigned long long);
    if (f.bits == 16) return (unsigned short)va_arg(*ap, unsigned);
    return va_arg(*ap, unsigned);
}

u64 Magnitude(i64 v)
{
    return v < 0 ? 0 - (u64)v : (u64)v;
}

// One conversion; false when formatting has to stop.
bool Convert(FormatSink& o, const FormatOptions& f, char c, va_list* ap)
{
    char scratch[64];
    switch (c) {
    case 'i': {
        i64 v = SignedArg(f, ap);
        EmitInteger(o, f, Magnitude(v), v < 0 ? '-' : SignFlag(f), 0);
        break;
    }
    case 'u':
        EmitInteger(o, f, UnsignedArg(f, ap), 0, 0);
        break;
    case 'x':
    case 'X':
        if (f.alt) {
            i64 v = SignedArg(f, ap);
            EmitInteger(o, f, Magnitude(v), v < 0 ? '-' : 0, c);
        } else {
            EmitInteger(o, f, UnsignedArg(f, ap), 0, c);
        }
        break;
    case 'p': {
        FormatOptions g = f;
        g.alt = false;
        EmitInteger(o, g, (u64)(uintptr_t)va_arg(*ap, void*), 0, 'x');
        break;
    }
    case 'c':
        scratch[0] = (char)va_arg(*ap, int);
        EmitField(o, f, 0, nullptr, 0, 0, scratch, 1, f.zero && !f.left);
        break;
    case 's': {
        const char* s = va_arg(*ap, const char*);
        if (!s) s = "(NULL)";
        if (f.width < 0 && f.precision < 0) {
            // Plain %s: one pass instead of strlen and a copy.
            char* p = o.p;
            while (*s && p != o.end) *p++ = *s++;
            o.p = p;
            break;
        }
        size_t len = f.precision >= 0 ? strnlen(s, (size_t)f.precision) : strlen(s);
        EmitField(o, f, 0, nullptr, 0, 0, s, len, f.zero && !f.left);
        break;
    }
    case 'A':
        EmitText(o, f, SignFlag(f), scratch, FormatIpv4(scratch, sizeof(scratch), va_arg(*ap, const byte*)));
        break;
    case 'a':
        EmitText(o, f, SignFlag(f), scratch,
                 str::ip_to_text(scratch, sizeof(scratch), va_arg(*ap, const byte*), f.alt));
        break;
    case 'm':
        EmitText(o, f, SignFlag(f), scratch, FormatMac(scratch, sizeof(scratch), va_arg(*ap, const byte*)));
        break;
    case 'd':
    case 'D':
        EmitText(o, f, SignFlag(f), scratch,
                 FormatDate(scratch, sizeof(scratch), va_arg(*ap, const struct tm*), c == 'D'));
        break;
    case 'I': {
        u64 v = va_arg(*ap, unsigned long long);
        size_t len = 1;
        if (v) {
            memcpy(scratch, &v, 8);
            len = strnlen(scratch, 8);
        } else {
            scratch[0] = '*';
        }
        // Not one of the forms the precision cuts.
        EmitField(o, f, SignFlag(f), nullptr, 0, 0, scratch, len, f.zero && !f.left);
        break;
    }
    case 't':
        o.Fill(' ', va_arg(*ap, int));
        break;
    case 'H':
        if (f.alt) {
            FormatHexLine(o, f, va_arg(*ap, const byte*));
            break;
        }
        return FormatHexData(o, f, va_arg(*ap, const byte*));
    case 'E':
        FormatUrlEncode(o, f, va_arg(*ap, const char*));
        break;
    case 'U':
        FormatUrlEncode(o, f, va_arg(*ap, const u16*));
        break;
    case 'e':
        FormatUrlDecode(o, f, va_arg(*ap, const char*));
        break;
    case 'N':
    case 'S':
        FormatUcs2(o, f, va_arg(*ap, const u16*));
        break;
    case 'o':
        FormatOid(o, va_arg(*ap, const byte*));
        break;
    case 'n':
        FormatPhoneNumber(o, f, va_arg(*ap, const byte*));
        break;
    default:
        o.Put(c);
        break;
    }
    return true;
}

}  // namespace

char* FormatDecimal(u64 v, char* end)
{
    while (v >= 100) {
        const char* pair = kDigitPairs + (v % 100) * 2;
        v /= 100;
        *--end = pair[1];
        *--end = pair[0];
    }
    if (v >= 10) {
        const char* pair = kDigitPairs + v * 2;
        *--end = pair[1];
        *--end = pair[0];
    } else {
        *--end = (char)('0' + v);
    }
    return end;
}

int str_vformat(char* out, int max, const char* fmt, va_list args)
{
    if (!out || max <= 0 || !fmt) return 0;
    FormatSink o{out, out + max};
    va_list ap;
    va_copy(ap, args);
    for (;;) {
        // Literal text, copied while scanning: log formats are mostly short runs.
        char* p = o.p;
        char c;
        while ((c = *fmt) != 0 && c != '%') {
            if (p == o.end) break;
            *p++ = c;
            fmt++;
        }
        o.p = p;
        if (c != '%' || p == o.end) break;
        fmt++;

        FormatOptions f;
        for (bool more = true; more;) {
            switch (*fmt) {
            case '-': f.left = true; fmt++; break;
            case '0': f.zero = true; fmt++; break;
            case '+': f.plus = true; fmt++; break;
            case ' ': f.space = true; fmt++; break;
            case '#': f.alt = true; fmt++; break;
            case 'h': f.bits = 16; fmt++; break;
            case 'l':
                // "ll" is 64-bit; a single "l" changes nothing.
                if (fmt[1] == 'l') {
                    f.bits = 64;
                    fmt++;
                }
                fmt++;
                break;
            case '*': {
                int w = va_arg(ap, int);
                if (w < 0) {
                    f.left = true;
                    w = w == INT_MIN ? INT_MAX : -w;
                }
                f.width = w < kMaxCount ? w : kMaxCount;
                fmt++;
                break;
            }
            case '.':
                fmt++;
                if (*fmt == '*') {
                    int p = va_arg(ap, int);
                    f.precision = p < 0 ? -1 : p < kMaxCount ? p : kMaxCount;
                    fmt++;
                } else {
                    f.precision = ReadCount(fmt);
                }
                break;
            default:
                if (*fmt >= '1' && *fmt <= '9')
                    f.width = ReadCount(fmt);
                else
                    more = false;
                break;
            }
        }
        c = *fmt;
        if (!c) break;  // a lone "%" at the end ends the output
        fmt++;
        if (!Convert(o, f, c, &ap) || o.Full()) break;
    }
    va_end(ap);
    return (int)(o.p - out);
}

int str_vsnprintf(char* out, int size, const char* fmt, va_list args)
{
    if (!out || size <= 0) return 0;
    int n = str_vformat(out, size - 1, fmt, args);
    out[n] = 0;
    return n;
}

int str_snprintf(char* out, int size, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int n = str_vsnprintf(out, size, fmt, args);
    va_end(args);
    return n;
}

int str_sprintf(char* out, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int n = str_vsnprintf(out, 0x7FFF + 1, fmt, args);
    va_end(args);
    return n;
}
