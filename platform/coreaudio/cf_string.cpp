#include <atomic>
#include <cstring>
#include <string>

#include "platform/core_foundation/cf_object.h"
#include "platform/coreaudio/core_foundation.h"

struct __CFString : CFObject {
    std::string text;
    CFIndex utf16Length = 0;
};

namespace {

// UTF-16 length of valid UTF-8, or -1.
CFIndex Utf16Length(const char* s)
{
    CFIndex n = 0;
    const unsigned char* p = (const unsigned char*)s;
    while (*p) {
        unsigned c = *p;
        int more = c < 0x80 ? 0 : (c & 0xe0) == 0xc0 ? 1 : (c & 0xf0) == 0xe0 ? 2 : (c & 0xf8) == 0xf0 ? 3 : -1;
        if (more < 0) return -1;
        p++;
        for (int i = 0; i < more; i++, p++)
            if ((*p & 0xc0) != 0x80) return -1;
        n += more == 3 ? 2 : 1;
    }
    return n;
}

}  // namespace

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding)
{
    if (!text || encoding != kCFStringEncodingUTF8) return nullptr;
    CFIndex length = Utf16Length(text);
    if (length < 0) return nullptr;
    __CFString* s = new __CFString;
    s->text = text;
    s->utf16Length = length;
    return s;
}

CFIndex CFStringGetLength(CFStringRef string)
{
    return string ? string->utf16Length : 0;
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding)
{
    return length * 3;
}

Boolean CFStringGetCString(CFStringRef string, char* buffer, CFIndex size, CFStringEncoding encoding)
{
    if (!string || !buffer || encoding != kCFStringEncodingUTF8) return 0;
    if ((CFIndex)string->text.size() + 1 > size) return 0;
    memcpy(buffer, string->text.c_str(), string->text.size() + 1);
    return 1;
}
