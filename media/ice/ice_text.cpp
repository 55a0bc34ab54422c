#include "media/ice/ice_text.h"

#include "sdk/common/text/str_ip.h"

IceAddrText::IceAddrText(const byte* addr) { str::ip_to_text(text, sizeof(text), addr, false); }

const char* IceTypeName(int type)
{
    static const char* const names[] = {"HOST", "SRFLX", "PRFLX", "RELAY"};
    return type >= 0 && type < 4 ? names[type] : "";
}
