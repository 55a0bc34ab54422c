#include "platform/workspace/workspace.h"

#include <mutex>
#include <vector>

#include "platform/log/platform_log.h"
#include "platform/workspace/workspace_testing.h"

namespace {

std::mutex lock;
std::vector<std::string> opened;

}  // namespace

bool WorkspaceOpenURL(const std::string& url)
{
    if (url.empty()) return false;
    PlatformLog("Workspace opens %s", url.c_str());
    std::lock_guard<std::mutex> g(lock);
    opened.push_back(url);
    return true;
}

std::vector<std::string> WorkspaceTakeOpenedURLs()
{
    std::lock_guard<std::mutex> g(lock);
    std::vector<std::string> r;
    r.swap(opened);
    return r;
}
