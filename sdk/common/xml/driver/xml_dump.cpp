#include <cstdint>

#include "sdk/common/log/debug.h"
#include "sdk/common/xml/xml.h"

void xml_io::dump() const
{
    static const char* const kTypes[] = {"TAG", "ATTRIB", "VALUE", "CONTENT", "PACKET", "HREF"};
    if (!theDebug) return;
    for (u16 i = 0; i < count && i < 256; i++) {
        const xml_content& n = nodes[i];
        const char* type = n.type < 6 ? kTypes[n.type] : "?";
        if (n.type == HREF)
            theDebug->Printf("(%u): base=%u count=%u href=%u %s=->(%u)", i, n.base, n.count, n.href, type,
                             (unsigned)(uintptr_t)n.info);
        else if (!n.info)
            theDebug->Printf("(%u): base=%u count=%u href=%u %s=(null)(0)", i, n.base, n.count, n.href, type);
        else if (n.type == VALUE || n.type == CONTENT)   // built texts need not be terminated
            theDebug->Printf("(%u): base=%u count=%u href=%u %s=%.*s(0)", i, n.base, n.count, n.href, type, (int)n.count,
                             n.info);
        else
            theDebug->Printf("(%u): base=%u count=%u href=%u %s=%s(0)", i, n.base, n.count, n.href, type, n.info);
    }
}
