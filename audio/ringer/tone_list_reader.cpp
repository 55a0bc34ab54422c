#include "audio/ringer/tone_list_reader.h"

#include <cstdio>
#include <cstring>

#include "sdk/common/xml/xml.h"

void CopyToneValue(const char* value, char* out, size_t size)
{
    const char* end = strchr(value, '\'');
    size_t n = end ? (size_t)(end - value) : strlen(value);
    if (n >= size) {
        n = size - 1;
        // Never end inside a UTF-8 sequence: step back over its continuation bytes and its lead.
        while (n > 0 && ((unsigned char)value[n] & 0xC0) == 0x80) n--;
    }
    memcpy(out, value, n);
    out[n] = 0;
    // Decoding never lengthens: every reference is longer than the character it stands for.
    xml_io::xml_to_str(out, out, (int)n);
}

ToneListReader::ToneListReader(const char* text, const char* element)
    : text(text ? text : ""), count(0), cursorIndex(0), cursor(nullptr)
{
    snprintf(opening, sizeof(opening), "<%s tag='", element);
    openingLength = strlen(opening);
    for (const char* p = strstr(this->text, opening); p; p = strstr(p + openingLength, opening)) count++;
    title[0] = 0;
    ident[0] = 0;
}

const char* ToneListReader::Seek(unsigned index)
{
    if (index >= count) return nullptr;
    if (!cursor || index < cursorIndex) {
        cursor = strstr(text, opening) + openingLength;
        cursorIndex = 0;
    }
    while (cursorIndex < index) {
        cursor = strstr(cursor, opening) + openingLength;
        cursorIndex++;
    }
    return cursor;
}

const char* ToneListReader::TitleStart(const char* p)
{
    const char* q = strchr(p, '\'');
    if (!q) return nullptr;
    q = strstr(q, "' title='");
    return q ? q + 9 : nullptr;
}

const char* ToneListReader::Ident(unsigned index)
{
    const char* p = Seek(index);
    if (!p) return nullptr;
    CopyToneValue(p, ident, sizeof(ident));
    return ident;
}

const char* ToneListReader::Title(unsigned index)
{
    const char* p = Seek(index);
    if (!p) return nullptr;
    const char* t = TitleStart(p);
    if (!t) return nullptr;
    CopyToneValue(t, title, sizeof(title));
    return title;
}

bool ToneListReader::TitleOf(const char* wanted, char* out, size_t size) const
{
    size_t n = strlen(wanted);
    for (const char* p = strstr(text, opening); p; p = strstr(p + openingLength, opening)) {
        const char* tag = p + openingLength;
        const char* end = strchr(tag, '\'');
        if (!end || (size_t)(end - tag) != n || memcmp(tag, wanted, n) != 0) continue;
        const char* t = TitleStart(tag);
        if (!t) return false;
        CopyToneValue(t, out, size);
        return true;
    }
    return false;
}
