#include <mutex>
#include <set>
#include <string>

#include "platform/launcher/launcher.h"
#include "platform/log/platform_log.h"

namespace {

std::mutex lock;
std::set<std::string> enabledItems;

}  // namespace

bool LauncherSetLoginItemEnabled(const char* helperBundleId, bool enabled)
{
    if (!helperBundleId || !*helperBundleId) return false;
    PlatformLog("Login item %s %s", helperBundleId, enabled ? "enabled" : "disabled");
    std::lock_guard<std::mutex> g(lock);
    if (enabled) enabledItems.insert(helperBundleId);
    else enabledItems.erase(helperBundleId);
    return true;
}

bool LauncherLoginItemEnabled(const char* helperBundleId)
{
    std::lock_guard<std::mutex> g(lock);
    return helperBundleId && enabledItems.count(helperBundleId);
}
