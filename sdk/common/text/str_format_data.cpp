// Binary-data conversions of the printf engine: hex data (%H), object identifiers (%o) and
// counted telephone numbers (%n).
#include "sdk/common/text/str_format_sink.h"

namespace {

const char kHexLower[] = "0123456789abcdef";

void PutDecimal(FormatSink& o, u64 v)
{
    char buf[24];
    char* end = buf + sizeof(buf);
    char* s = FormatDecimal(v, end);
    o.Put(s, (size_t)(end - s));
}

}  // namespace

bool FormatHexData(FormatSink& o, const FormatOptions& f, const byte* data)
{
    i64 count = f.precision >= 0 ? f.precision : f.width >= 0 ? f.width / 2 : 0;
    if (!data || count <= 0) return true;
    if (2 * count > (i64)o.Left()) return false;
    for (i64 i = 0; i < count; i++) {
        o.p[0] = kHexLower[data[i] >> 4];
        o.p[1] = kHexLower[data[i] & 15];
        o.p += 2;
    }
    return true;
}

void FormatHexLine(FormatSink& o, const FormatOptions& f, const byte* data)
{
    // "00 01 02 03  04 ... 0f  " then the characters from column 53.
    const int kLine = 69;
    const int kText = 53;
    int count = f.precision < 0 ? 0 : f.precision > 16 ? 16 : f.precision;
    if (!data || count == 0 || o.Left() < (size_t)kLine) return;
    char* line = o.p;
    memset(line, ' ', kLine);
    for (int i = 0; i < count; i++) {
        char* at = line + 3 * i + i / 4;
        at[0] = kHexLower[data[i] >> 4];
        at[1] = kHexLower[data[i] & 15];
        line[kText + i] = data[i] < 0x20 || data[i] >= 0x80 ? '.' : (char)data[i];
    }
    o.p += kLine;
}

void FormatOid(FormatSink& o, const byte* oid)
{
    if (!oid) return;
    unsigned len = oid[0];
    const byte* content = oid + 1;
    u64 v = 0;
    bool first = true;
    for (unsigned i = 0; i < len; i++) {
        v = v << 7 | (content[i] & 0x7F);
        if (content[i] & 0x80) continue;  // subidentifier goes on
        if (first) {
            // The first subidentifier carries two arcs; the first arc is 0, 1 or 2.
            u64 a = v < 120 ? v / 40 : 2;
            u64 b = v < 120 ? v % 40 : v - 80;
            PutDecimal(o, a);
            o.Put('.');
            PutDecimal(o, b);
            first = false;
        } else {
            o.Put('.');
            PutDecimal(o, v);
        }
        v = 0;
    }
}

void FormatPhoneNumber(FormatSink& o, const FormatOptions& f, const byte* number)
{
    if (!number || number[0] == 0) return;
    unsigned len = number[0];  // bytes after the length byte
    char* start = o.p;
    byte type = number[1];
    // The presentation byte follows only when bit 8 of the type byte is clear.
    bool hasPresentation = !(type & 0x80) && len >= 2;
    unsigned digits = hasPresentation ? 3 : 2;
    static const char kPrefix[8] = {0, 'I', 'N', 'X', 'S', 0, 'A', 0};
    if (char p = kPrefix[(type >> 4) & 7]) o.Put(p);
    if (hasPresentation && ((number[2] >> 5) & 3) == 1) o.Put('R');
    if (digits <= len) o.Put(reinterpret_cast<const char*>(number + digits), len + 1 - digits);
    o.Fill(' ', (i64)f.width - (o.p - start));
}
