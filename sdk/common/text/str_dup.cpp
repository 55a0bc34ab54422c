#include "sdk/common/text/str_dup.h"

#include <cstdlib>
#include <cstring>

char* str_dup(const char* s)
{
    if (!s) return nullptr;
    size_t n = strlen(s) + 1;
    char* copy = (char*)malloc(n);
    if (copy) memcpy(copy, s, n);
    return copy;
}
