#include "platform/user_defaults/user_defaults.h"

#include <map>
#include <mutex>

#include "platform/user_defaults/user_defaults_testing.h"

namespace {

struct Defaults {
    std::mutex lock;
    std::map<std::string, std::string> values;
    int synchronizations = 0;
};

Defaults& State()
{
    static Defaults d;
    return d;
}

}  // namespace

void UserDefaultsSetString(const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> g(State().lock);
    State().values[key] = value;
}

std::string UserDefaultsString(const std::string& key)
{
    std::lock_guard<std::mutex> g(State().lock);
    auto it = State().values.find(key);
    return it == State().values.end() ? std::string() : it->second;
}

bool UserDefaultsSynchronize()
{
    std::lock_guard<std::mutex> g(State().lock);
    State().synchronizations++;
    return true;
}

int UserDefaultsSynchronizations()
{
    std::lock_guard<std::mutex> g(State().lock);
    return State().synchronizations;
}

void UserDefaultsReset()
{
    std::lock_guard<std::mutex> g(State().lock);
    State().values.clear();
    State().synchronizations = 0;
}
