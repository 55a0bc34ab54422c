#include "services/websocket/app_build_check.h"

#include <cstring>

bool AppBuildUrl(const char* url, const char* build, std::string* out)
{
    if (!url) return false;
    size_t end = strcspn(url, "?");
    size_t last = std::string::npos, secondLast = std::string::npos;
    for (size_t i = 0; i < end; i++) {
        if (url[i] != '/') continue;
        secondLast = last;
        last = i;
    }
    if (secondLast == std::string::npos || secondLast == 0) return false;
    if (url[secondLast + 1] < '0' || url[secondLast + 1] > '9') return false;
    std::string folder = std::string("/") + build + "/";
    if (std::string(url + secondLast, last - secondLast + 1) == folder) return false;
    *out = std::string(url, secondLast) + folder + (url + last + 1);
    return true;
}
