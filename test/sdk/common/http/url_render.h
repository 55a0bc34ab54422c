#pragma once
// Test helper: the present spans of a parsed URL as "name=text" words in record order.
#include <string>

#include "sdk/common/http/url.h"

inline std::string RenderUrlParts(const UrlParts& p)
{
    const std::pair<const char*, const UrlSpan*> spans[] = {
        {"scheme", &p.scheme},     {"slashes", &p.slashes},   {"user", &p.user},   {"password", &p.password},
        {"addressHost", &p.addressHost}, {"nameHost", &p.nameHost}, {"port", &p.port}, {"path", &p.path},
        {"file", &p.file},         {"fragment", &p.fragment}, {"query", &p.query}, {"params", &p.params},
    };
    std::string out;
    for (const auto& [name, span] : spans) {
        if (!span->present()) continue;
        if (!out.empty()) out += ' ';
        out += name;
        out += '=';
        out.append(span->begin, span->length());
    }
    return out;
}
