#include "sdk/common/text/driver/str_case.h"
#include "sdk/common/text/str_case_table.h"

void str::to_upper(char* text)
{
    for (; text && *text; text++) *text = char_to_upper(*text);
}

void str::n_to_upper(char* buffer, int len)
{
    for (int i = 0; buffer && i < len; i++) buffer[i] = char_to_upper(buffer[i]);
}

void str::n_to_lower(char* buffer, int len)
{
    for (int i = 0; buffer && i < len; i++) buffer[i] = char_to_lower(buffer[i]);
}

char str::char_to_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? (char)(c + 0x20) : c;
}

char str::char_to_upper(char c)
{
    return c >= 'a' && c <= 'z' ? (char)(c - 0x20) : c;
}

byte str::char_lower_latin1(byte c)
{
    bool upper = (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
    return upper ? (byte)(c + 0x20) : c;
}

byte str::char_upper_latin1(byte c)
{
    u16 u = case_table[c];
    return u > 0xFF ? c : (byte)u;
}
