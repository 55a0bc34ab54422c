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
    unsigned waitingOptions = 0;
    unsigned grantedOptions = 0;
    std::vector<NotificationCategory> categories;
    std::vector<std::string> records;
    std::string failNext;
    unsigned remoteTypes = 0;
    bool newerRemoteRegistration = false;
    bool registeredForRemote = false;
    std::vector<NotificationRequest> delivered;
    std::vector<LegacyNotification> legacyDelivered;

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

std::string InfoText(const NotificationUserInfo& info)
{
    std::string t;
    for (const auto& [key, value] : info) t += " " + key + "=" + value;
    return t;
}

std::string RequestText(const NotificationRequest& r)
{
    const NotificationContent& c = r.content;
    return r.identifier + " [" + c.categoryIdentifier + "] '" + c.title + "' '" + c.body + "' sound=" + c.sound +
           " images=" + std::to_string(c.attachments.size()) + InfoText(c.userInfo);
}

std::string LegacyText(const LegacyNotification& n)
{
    return n.identifier + " '" + n.title + "' '" + n.informativeText + "' sound=" + n.soundName +
           (n.hasActionButton ? " action='" + n.actionButtonTitle + "'" : std::string()) + " other='" +
           n.otherButtonTitle + "' reply=" + (n.hasReplyButton ? "1" : "0") + " image=" + n.contentImageUrl +
           InfoText(n.userInfo);
}

template <typename List, typename Id> void RemoveById(List& list, const Id& id)
{
    for (auto it = list.begin(); it != list.end();)
        if (it->identifier == id) it = list.erase(it);
        else ++it;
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
                State().waitingOptions = options;
                return;
            }
            State().grantedOptions = options;
        }
        AnswerOnAnotherThread(std::move(complete), true, "");
    }
    void RemovePendingNotificationRequests(const std::vector<std::string>& identifiers) override
    {
        for (const std::string& id : identifiers) State().Record("remove pending " + id);
    }
    void RemoveDeliveredNotifications(const std::vector<std::string>& identifiers) override
    {
        for (const std::string& id : identifiers) {
            State().Record("remove delivered " + id);
            std::lock_guard<std::mutex> g(State().lock);
            RemoveById(State().delivered, id);
        }
    }
    void AddNotificationRequest(const NotificationRequest& request,
                                std::function<void(const std::string&)> complete) override
    {
        State().Record("add " + RequestText(request));
        std::string error;
        {
            std::lock_guard<std::mutex> g(State().lock);
            error.swap(State().failNext);
            if (error.empty()) State().delivered.push_back(request);
        }
        if (complete) std::thread([&] { complete(error); }).join();
    }
    void RemoveAllPendingNotificationRequests() override { State().Record("remove all pending"); }
    void RemoveAllDeliveredNotifications() override
    {
        State().Record("remove all delivered");
        std::lock_guard<std::mutex> g(State().lock);
        State().delivered.clear();
    }
    void GetDeliveredNotifications(std::function<void(const std::vector<NotificationRequest>&)> complete) override
    {
        std::vector<NotificationRequest> delivered;
        {
            std::lock_guard<std::mutex> g(State().lock);
            delivered = State().delivered;
        }
        std::thread([&] { complete(delivered); }).join();
    }
};

class LegacyCentre : public ILegacyUserNotificationCenter {
public:
    void SetDelegate(UUserNotificationCenterDelegate* delegate) override { State().Record("delegate legacy"); }
    void RemoveDeliveredNotification(const std::string& identifier) override
    {
        State().Record("legacy remove " + identifier);
        std::lock_guard<std::mutex> g(State().lock);
        RemoveById(State().legacyDelivered, identifier);
    }
    void DeliverNotification(const LegacyNotification& notification) override
    {
        State().Record("legacy deliver " + LegacyText(notification));
        std::lock_guard<std::mutex> g(State().lock);
        State().legacyDelivered.push_back(notification);
    }
    void RemoveAllDeliveredNotifications() override
    {
        State().Record("legacy remove all");
        std::lock_guard<std::mutex> g(State().lock);
        State().legacyDelivered.clear();
    }
    std::vector<LegacyNotification> DeliveredNotifications() override
    {
        std::lock_guard<std::mutex> g(State().lock);
        return State().legacyDelivered;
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
        if (complete && granted) State().grantedOptions = State().waitingOptions;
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

bool PlatformHasRemoteNotificationRegistration()
{
    std::lock_guard<std::mutex> g(State().lock);
    return State().newerRemoteRegistration;
}

void PlatformRegisterForRemoteNotifications()
{
    State().Record("register remote");
    std::lock_guard<std::mutex> g(State().lock);
    State().registeredForRemote = State().newerRemoteRegistration;
}

bool PlatformIsRegisteredForRemoteNotifications()
{
    std::lock_guard<std::mutex> g(State().lock);
    return State().registeredForRemote;
}

void PlatformNotificationsSetRemoteRegistration(bool newer)
{
    std::lock_guard<std::mutex> g(State().lock);
    State().newerRemoteRegistration = newer;
}

void PlatformRegisterForRemoteNotifications(unsigned types)
{
    State().Record("register remote " + std::to_string(types));
    std::lock_guard<std::mutex> g(State().lock);
    State().remoteTypes = types;
}

unsigned PlatformEnabledRemoteNotificationTypes()
{
    std::lock_guard<std::mutex> g(State().lock);
    constexpr unsigned remoteMask = notificationAuthorizationBadge | notificationAuthorizationSound |
                                     notificationAuthorizationAlert;
    return State().newerRemoteRegistration ? State().grantedOptions & remoteMask : State().remoteTypes;
}

void PlatformNotificationsFailNextRequest(const std::string& error)
{
    std::lock_guard<std::mutex> g(State().lock);
    State().failNext = error;
}

void PlatformNotificationsReset()
{
    std::lock_guard<std::mutex> g(State().lock);
    State().failNext.clear();
    State().remoteTypes = 0;
    State().newerRemoteRegistration = false;
    State().registeredForRemote = false;
    State().grantedOptions = 0;
    State().waitingOptions = 0;
    State().delivered.clear();
    State().legacyDelivered.clear();
    State().legacyPresent = true;
    State().currentPresent = true;
    State().hold = false;
    State().waiting = nullptr;
    State().categories.clear();
    State().records.clear();
}
