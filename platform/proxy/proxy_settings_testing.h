#pragma once
// Test controls of the proxy settings stand-in: a fixed list in place of the environment, the
// result of auto-configuration scripts, and the URLs looked up.
#include <string>
#include <vector>

#include "platform/proxy/proxy_settings.h"

// From now on every URL gets exactly this list (no answer at all with noAnswer).
void PlatformSetProxies(const std::vector<PlatformProxy>& proxies, bool noAnswer = false);
// Every script evaluation yields this list.
void PlatformSetAutoConfigurationResult(const std::vector<PlatformProxy>& proxies);
// Back to the environment, and no script result.
void PlatformUseEnvironmentProxies();
// The latest URLs looked up (oldest first, at most 64), and forget them.
std::vector<std::string> PlatformTakeProxyLookups();
