#include "platform/user_notifications/user_notifications.h"

#include <mutex>
#include <thread>

#include "platform/log/platform_log.h"
#include "platform/user_notifications/user_notifications_testing.h"

namespace {

using AuthorizationComplete = std::function<void(bool, const std::string&)>;

struct Centres {
    std::mutex lock;
    bool legacyPresent = true;
    bool currentPresent = true;
    bool hold = false;
    AuthorizationComplete waiting;
    std::vector<NotificationCategory> categories;
    std::vector<std::string> records;

    void Record(std::string text)
    {
        std::lock_guard<std::mutex> g(lock);
        records.push_back(std::move(text));
    }
};

Centres& State()
{
    static Centres c;
    return c;
}

// The centre answers from a thread of its own.
void AnswerOnAnotherThread(AuthorizationComplete complete, bool granted, std::string error)
{
    std::thread([&] { complete(granted, error); }).join();
}

class CurrentCentre : public IUserNotificationCenter {
public:
    void SetDelegate(UUserNotificationCenterDelegate* delegate) override { State().Record("delegate current"); }
    void SetNotificationCategories(const std::vector<NotificationCategory>& categories) override
    {
        PlatformLog("Notification categories: %zu", categories.size());
        std::lock_guard<std::mutex> g(State().lock);
        State().categories = categories;
    }
    void RequestAuthorization(unsigned options, AuthorizationComplete complete) override
    {
        State().Record("authorize " + std::to_string(options));
        {
            std::lock_guard<std::mutex> g(State().lock);
            if (State().hold) {
                State().waiting = std::move(complete);
                return;
            }
        }
        AnswerOnAnotherThread(std::move(complete), true, "");
    }
    void RemovePendingNotificationRequests(const std::vector<std::string>& identifiers) override
    {
        for (const std::string& id : identifiers) State().Record("remove pending " + id);
    }
    void RemoveDeliveredNotifications(const std::vector<std::string>& identifiers) override
    {
        for (const std::string& id : identifiers) State().Record("remove delivered " + id);
    }
};

class LegacyCentre : public ILegacyUserNotificationCenter {
public:
    void SetDelegate(UUserNotificationCenterDelegate* delegate) override { State().Record("delegate legacy"); }
    void RemoveDeliveredNotification(const std::string& identifier) override
    {
        State().Record("legacy remove " + identifier);
    }
};

}  // namespace

IUserNotificationCenter* PlatformCurrentNotificationCenter()
{
    static CurrentCentre centre;
    std::lock_guard<std::mutex> g(State().lock);
    return State().currentPresent ? &centre : nullptr;
}

ILegacyUserNotificationCenter* PlatformLegacyNotificationCenter()
{
    static LegacyCentre centre;
    std::lock_guard<std::mutex> g(State().lock);
    return State().legacyPresent ? &centre : nullptr;
}

void PlatformNotificationsSetPresent(bool legacy, bool current)
{
    std::lock_guard<std::mutex> g(State().lock);
    State().legacyPresent = legacy;
    State().currentPresent = current;
}

void PlatformNotificationsHoldAuthorization(bool hold)
{
    std::lock_guard<std::mutex> g(State().lock);
    State().hold = hold;
}

bool PlatformNotificationsAnswerAuthorization(bool granted, const std::string& error)
{
    AuthorizationComplete complete;
    {
        std::lock_guard<std::mutex> g(State().lock);
        complete.swap(State().waiting);
    }
    if (!complete) return false;
    AnswerOnAnotherThread(std::move(complete), granted, error);
    return true;
}

std::vector<NotificationCategory> PlatformNotificationsCategories()
{
    std::lock_guard<std::mutex> g(State().lock);
    return State().categories;
}

std::vector<std::string> PlatformNotificationsTakeRecords()
{
    std::lock_guard<std::mutex> g(State().lock);
    std::vector<std::string> r;
    r.swap(State().records);
    return r;
}

void PlatformNotificationsReset()
{
    std::lock_guard<std::mutex> g(State().lock);
    State().legacyPresent = true;
    State().currentPresent = true;
    State().hold = false;
    State().waiting = nullptr;
    State().categories.clear();
    State().records.clear();
}
