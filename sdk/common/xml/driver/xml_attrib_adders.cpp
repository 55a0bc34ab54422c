// Attribute adders that format their value into the caller's scratch buffer, bounded by its end.
#include <cstring>

#include "sdk/common/text/str_format.h"
#include "sdk/common/text/str_hex.h"
#include "sdk/common/xml/xml.h"

namespace {

// The attribute with the value of len bytes at *scratch, which moves behind it and a terminator.
bool AddFormatted(xml_io& x, u16 base, const char* name, char** scratch, int len)
{
    char* value = *scratch;
    value[len] = 0;
    *scratch += len + 1;
    x.add(xml_io::ATTRIB, base, name);
    x.add(xml_io::VALUE, base, value, len);
    return true;
}

int Room(char** scratch, const char* end)
{
    return scratch && *scratch && end > *scratch ? (int)(end - *scratch) : 0;
}

}

bool xml_io::add_attrib_printfv(u16 base, const char* name, char** scratch, const char* end, const char* format,
                                va_list args)
{
    int room = Room(scratch, end);
    if (!room || !format) return false;
    // room - 1 characters at most, so that the terminator fits; a text that fills them may be cut.
    int n = str_vformat(*scratch, room - 1, format, args);
    if (n >= room - 1) return false;
    return AddFormatted(*this, base, name, scratch, n);
}

bool xml_io::add_attrib_printf(u16 base, const char* name, char** scratch, const char* end, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    bool ok = add_attrib_printfv(base, name, scratch, end, format, args);
    va_end(args);
    return ok;
}

bool xml_io::add_attrib_int(u16 base, const char* name, int value, char** scratch, const char* end)
{
    return add_attrib_printf(base, name, scratch, end, "%i", value);
}

bool xml_io::add_attrib_unsigned(u16 base, const char* name, unsigned value, char** scratch, const char* end)
{
    return add_attrib_printf(base, name, scratch, end, "%u", value);
}

bool xml_io::add_attrib_hex(u16 base, const char* name, unsigned value, char** scratch, const char* end)
{
    return add_attrib_printf(base, name, scratch, end, "0x%x", value);
}

bool xml_io::add_attrib_hexstring(u16 base, const char* name, const byte* data, unsigned len, char** scratch,
                                  const char* end)
{
    if (!data || (size_t)Room(scratch, end) < 2 * (size_t)len + 1 || len > 0x7FFF) return false;
    str::bytes_to_hex(data, len, *scratch);
    return AddFormatted(*this, base, name, scratch, (int)(2 * len));
}

bool xml_io::add_attrib_url(u16 base, const char* name, const char* encoded, char** scratch, const char* end)
{
    int room = Room(scratch, end);
    // Decoding never lengthens the text.
    if (!encoded || strlen(encoded) >= (size_t)room) return false;
    int n = str::url_decode(encoded, *scratch, room);
    return AddFormatted(*this, base, name, scratch, n);
}

void xml_io::add_attrib_bool(u16 base, const char* name, bool value)
{
    add(ATTRIB, base, name);
    add(VALUE, base, value ? "true" : "false");
}
