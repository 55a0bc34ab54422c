// The session settings a remote client sends: the excluded-interface list (split, then matched
// against addresses cut from the same bytes) and the host-PBX text (host and port).
#include <cstdlib>
#include <cstring>
#include <string>

#include "media/session/excluded_interfaces.h"
#include "media/session/host_port.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text((const char*)data, size);
    text = text.c_str(); // up to the first NUL, as a C string arrives

    ExcludedInterfaces excluded;
    excluded.Parse(text.c_str(), nullptr);
    if (excluded.Count() < 0 || excluded.Count() > ExcludedInterfaces::maxEntries) abort();
    for (int i = 0; i < excluded.Count(); i++) {
        const char* e = excluded.Entry(i);
        if (!*e || strchr(e, ',') || strchr(e, ' ')) abort();
        if (!excluded.Matches(e, nullptr)) abort();
    }
    for (size_t cut = 0; cut <= text.size(); cut += 7) excluded.Matches(text.c_str() + cut, nullptr);

    // An exact-size heap copy, so that a read past the terminator is seen.
    char* host = (char*)malloc(text.size() + 1);
    memcpy(host, text.c_str(), text.size() + 1);
    SplitHostPort(host);
    if (strlen(host) > text.size()) abort();
    free(host);
    return 0;
}
