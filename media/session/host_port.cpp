#include "media/session/host_port.h"

#include <cstdlib>
#include <cstring>

u16 SplitHostPort(char* text)
{
    char* colon;
    if (text[0] == '[') {
        char* close = strchr(text, ']');
        colon = close ? strchr(close, ':') : nullptr;
    }
    else colon = strchr(text, ':');
    if (!colon) return 0;
    *colon = 0;
    unsigned long port = strtoul(colon + 1, nullptr, 10);
    return port <= 0xffff ? (u16)port : 0;
}
