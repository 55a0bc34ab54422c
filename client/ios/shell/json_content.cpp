#include "client/ios/shell/json_content.h"

void JsonContent::set_desc(int type, int count, int flags, int base)
{
    desc = ((uint32_t)type & 3) | ((uint32_t)count & 0xFFFF) << 2 | ((uint32_t)flags & 3) << 18 |
           ((uint32_t)base & 0xFFF) << 20;
}
