// The STUN and TURN server lists come from the client's settings: every entry parses within
// its text, and a parsed entry has a host and a port.
#include <cstdlib>
#include <string>

#include "media/session/server_list.h"

namespace {

void check(const ServerEntry& e, size_t size)
{
    if (e.host.size() > size) abort();
    if (!e.host.empty() && e.port == 0) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text((const char*)data, size);
    ServerEntry stun[4];
    ParseStunServerList(text.c_str(), stun);
    for (const ServerEntry& e : stun) check(e, size);
    ServerEntry first, second;
    ParseTurnServerList(text.c_str(), &first, &second);
    check(first, size);
    check(second, size);
    ServerEntry one;
    ParseServerEntry(text.data(), size, &one);
    check(one, size);
    return 0;
}
