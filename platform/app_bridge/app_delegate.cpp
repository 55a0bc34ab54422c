#include "platform/app_bridge/app_delegate.h"

#include <mutex>

#include "platform/app_bridge/app_delegate_testing.h"
#include "platform/application/application.h"

namespace {

std::mutex& Lock()
{
    static std::mutex m;
    return m;
}

std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

}  // namespace

void PlatformAppDelegateCall(const char* method, const char* arg)
{
    {
        std::lock_guard<std::mutex> g(Lock());
        Calls().push_back(method);
    }
    UApplicationDelegate* delegate = PlatformApp()->Delegate();
    if (delegate) delegate->ApplicationPerform(method, arg);
}

std::vector<std::string> PlatformAppDelegateCalls()
{
    std::lock_guard<std::mutex> g(Lock());
    return Calls();
}

std::vector<std::string> PlatformAppDelegateTakeCalls()
{
    std::lock_guard<std::mutex> g(Lock());
    std::vector<std::string> calls;
    calls.swap(Calls());
    return calls;
}
