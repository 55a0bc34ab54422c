#pragma once
// Test helper: values from the printed output of the openssl tool.
#include <algorithm>
#include <cctype>
#include <string>

// The rest of the line after marker, without colons and spaces ("Keying material: AB:CD" gives
// "ABCD"); empty when the marker is not there.
inline std::string AfterMarker(const std::string& text, const std::string& marker)
{
    size_t at = text.find(marker);
    if (at == std::string::npos) return "";
    at += marker.size();
    std::string v = text.substr(at, text.find('\n', at) - at);
    v.erase(std::remove_if(v.begin(), v.end(), [](char c) { return c == ':' || isspace((unsigned char)c); }), v.end());
    return v;
}
