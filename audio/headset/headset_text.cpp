#include "audio/headset/headset_text.h"

#include <cstring>

size_t HeadsetCopyText(char* dst, size_t cap, const char* src)
{
    size_t n = src ? strnlen(src, cap) : 0;
    if (n >= cap) {
        n = cap - 1;
        while (n > 0 && ((unsigned char)src[n] & 0xC0) == 0x80) n--;
    }
    if (n) memcpy(dst, src, n);
    dst[n] = 0;
    return n;
}

bool HeadsetNameIn(const char* name, const char* text)
{
    return name && *name && text && strstr(text, name);
}
