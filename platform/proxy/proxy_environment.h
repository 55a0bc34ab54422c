#pragma once
// The proxy settings of this platform's environment variables for one URL: the scheme's
// variable (http_proxy or https_proxy, lower case first), unless no_proxy names the URL's host
// or one of its parent domains ("*" names every host). A direct connection is one record of
// type none, as the system reports it.
#include <vector>

#include "platform/proxy/proxy_settings.h"

std::vector<PlatformProxy> PlatformEnvironmentProxies(const char* url);
