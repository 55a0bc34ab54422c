#include "sdk/common/text/lookup_value.h"

#include <cstring>

int LookupValueByName(const LookupEntry table[], const char* name)
{
    const LookupEntry* e = table;
    if (name) {
        for (; e->name; e++) {
            if (strcmp(e->name, name) == 0) return e->value;
        }
    } else {
        while (e->name) e++;
    }
    return e->value;
}
