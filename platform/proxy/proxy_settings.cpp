#include "platform/proxy/proxy_settings.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>

#include "platform/proxy/proxy_environment.h"
#include "platform/proxy/proxy_settings_testing.h"

namespace {

// The lookups are kept for tests only: a process that never takes them keeps just the latest.
constexpr size_t keptLookups = 64;

struct State {
    std::mutex lock;
    bool injected = false;
    bool noAnswer = false;
    std::vector<PlatformProxy> proxies;
    bool scriptResultSet = false;
    std::vector<PlatformProxy> scriptResult;
    std::vector<std::string> lookups;
};

State& TheState()
{
    static State s;
    return s;
}

}  // namespace

bool PlatformCopyProxiesForURL(const char* url, std::vector<PlatformProxy>* proxies)
{
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.lookups.size() >= keptLookups) s.lookups.erase(s.lookups.begin());
    s.lookups.push_back(url);
    if (s.injected) {
        *proxies = s.proxies;
        return !s.noAnswer;
    }
    *proxies = PlatformEnvironmentProxies(url);
    return true;
}

bool PlatformCopyProxiesForAutoConfigurationScript(const char* scriptUrl, const char* url,
                                                   std::vector<PlatformProxy>* proxies)
{
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.scriptResultSet) return false;
    *proxies = s.scriptResult;
    return true;
}

void PlatformSetProxies(const std::vector<PlatformProxy>& proxies, bool noAnswer)
{
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    s.injected = true;
    s.noAnswer = noAnswer;
    s.proxies = proxies;
}

void PlatformSetAutoConfigurationResult(const std::vector<PlatformProxy>& proxies)
{
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    s.scriptResultSet = true;
    s.scriptResult = proxies;
}

void PlatformUseEnvironmentProxies()
{
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    s.injected = false;
    s.noAnswer = false;
    s.proxies.clear();
    s.scriptResultSet = false;
    s.scriptResult.clear();
}

std::vector<std::string> PlatformTakeProxyLookups()
{
    State& s = TheState();
    std::lock_guard<std::mutex> g(s.lock);
    std::vector<std::string> v;
    v.swap(s.lookups);
    return v;
}
