#pragma once
// The user-notification centres of the desktop. A system may have the legacy centre, the current
// one, both or neither: each accessor returns null when its class is missing. Answers of the
// current centre arrive on a thread of their own, never on the caller's.
#include <functional>
#include <string>
#include <vector>

// An action of a notification category: a button, or a text field with its send button.
struct NotificationAction {
    std::string identifier;
    std::string title;
    bool destructive = false;
    bool textInput = false;
    std::string textInputButtonTitle;
    std::string textInputPlaceholder;
};

struct NotificationCategory {
    std::string identifier;
    std::vector<NotificationAction> actions;
    std::vector<std::string> intentIdentifiers;
    bool customDismissAction = false;
};

// The authorisation options, as the centre numbers them.
constexpr unsigned notificationAuthorizationBadge = 1;
constexpr unsigned notificationAuthorizationSound = 2;
constexpr unsigned notificationAuthorizationAlert = 4;
constexpr unsigned notificationAuthorizationCarPlay = 8;

// What the centres tell their delegate; the answers to the user's actions come with their owners.
class UUserNotificationCenterDelegate {
protected:
    ~UUserNotificationCenterDelegate() = default;
};

// The current centre.
class IUserNotificationCenter {
public:
    virtual void SetDelegate(UUserNotificationCenterDelegate* delegate) = 0;
    virtual void SetNotificationCategories(const std::vector<NotificationCategory>& categories) = 0;
    // The completion gets whether the user allowed it and an error text (empty without one).
    virtual void RequestAuthorization(unsigned options,
                                      std::function<void(bool granted, const std::string& error)> complete) = 0;
    virtual void RemovePendingNotificationRequests(const std::vector<std::string>& identifiers) = 0;
    virtual void RemoveDeliveredNotifications(const std::vector<std::string>& identifiers) = 0;

protected:
    ~IUserNotificationCenter() = default;
};

// The legacy centre.
class ILegacyUserNotificationCenter {
public:
    virtual void SetDelegate(UUserNotificationCenterDelegate* delegate) = 0;
    virtual void RemoveDeliveredNotification(const std::string& identifier) = 0;

protected:
    ~ILegacyUserNotificationCenter() = default;
};

IUserNotificationCenter* PlatformCurrentNotificationCenter();
ILegacyUserNotificationCenter* PlatformLegacyNotificationCenter();
