#pragma once
// The references XML uses in place of characters: the five named entities, and the numeric
// references for the white space that a reader would otherwise turn into spaces in attribute
// values. One table for every writer and reader of XML text.
#include "sdk/common/base/types.h"

struct XmlNamedEntity {
    char c;
    const char* reference;  // "&lt;" ...
    u8 length;
};

inline constexpr XmlNamedEntity xmlNamedEntities[] = {
    {'<', "&lt;", 4}, {'>', "&gt;", 4}, {'&', "&amp;", 5}, {'"', "&quot;", 6}, {'\'', "&apos;", 6}};

// Which characters beyond the named ones are written as references.
enum class XmlEntitySet : u8 {
    Markup,      // only the five named ones
    LineBreaks,  // and line feed and carriage return
    WhiteSpace,  // and tab as well
};

// The reference that stands for c, or null when c stands for itself.
constexpr const char* XmlEntity(u32 c, XmlEntitySet set)
{
    for (const XmlNamedEntity& e : xmlNamedEntities)
        if (c == (u8)e.c) return e.reference;
    if (set == XmlEntitySet::Markup) return nullptr;
    if (c == '\n') return "&#xA;";
    if (c == '\r') return "&#xD;";
    if (c == '\t' && set == XmlEntitySet::WhiteSpace) return "&#x9;";
    return nullptr;
}
