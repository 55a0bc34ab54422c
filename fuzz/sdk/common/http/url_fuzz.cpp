// URLs come from settings and from servers' redirects.
#include <cstdlib>
#include <cstring>
#include <string>

#include "sdk/common/http/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    const char* url = text.c_str();
    const char* end = url + strlen(url);
    UrlParts p;
    bool ok = UrlParse(&p, url);
    const UrlSpan* spans[] = {&p.scheme, &p.slashes, &p.user, &p.password, &p.addressHost, &p.nameHost,
                              &p.port,   &p.path,    &p.file, &p.fragment, &p.query,       &p.params};
    for (const UrlSpan* s : spans) {
        if (!s->present()) {
            if (s->end) abort();
            continue;
        }
        if (!ok || s->begin < url || s->end < s->begin || s->end > end) abort();
    }
    if (p.addressHost.present() && p.nameHost.present()) abort();
    // The directory ends at the file; the file ends before query and fragment.
    if (p.path.present() && p.file.present() && p.path.end != p.file.begin) abort();
    if (p.file.present() && p.query.present() && p.file.end > p.query.begin) abort();
    if (p.file.present() && p.fragment.present() && p.file.end > p.fragment.begin) abort();
    return 0;
}
