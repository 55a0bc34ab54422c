#pragma once
// The user-notification centres of the desktop. A system may have the legacy centre, the current
// one, both or neither: each accessor returns null when its class is missing. Answers of the
// current centre arrive on a thread of their own, never on the caller's.
#include <functional>
#include <map>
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

// A notification's user information: texts by key.
using NotificationUserInfo = std::map<std::string, std::string>;

// The sound of a notification: none, the system's default sound, or a named sound.
constexpr const char* notificationSoundDefault = "default";

// What the current centre shows: a request with its content, delivered after the trigger's
// interval.
struct NotificationContent {
    std::string categoryIdentifier;
    std::string title;
    std::string body;
    std::string sound;                     // empty: none
    std::vector<std::string> attachments;  // file paths of pictures
    NotificationUserInfo userInfo;
};

struct NotificationRequest {
    std::string identifier;
    NotificationContent content;
    double triggerSeconds = 0;
    bool repeats = false;
};

// The action identifiers of a response besides the categories' own.
constexpr const char* notificationDefaultAction = "default";
constexpr const char* notificationDismissAction = "dismiss";

// The user's answer to a notification of the current centre.
struct NotificationResponse {
    NotificationRequest request;
    std::string actionIdentifier;
    bool textInput = false;
    std::string userText;
};

// A notification of the legacy centre.
struct LegacyNotification {
    std::string identifier;
    std::string title;
    std::string informativeText;
    std::string soundName;  // empty: none
    bool hasActionButton = false;
    std::string actionButtonTitle;
    std::string otherButtonTitle;
    bool hasReplyButton = false;
    std::string contentImageUrl;
    NotificationUserInfo userInfo;
};

// How a legacy notification was activated, as the centre numbers it.
constexpr int legacyActivationContentsClicked = 1;
constexpr int legacyActivationActionButton = 2;
constexpr int legacyActivationReplied = 3;
constexpr int legacyActivationAdditionalAction = 4;

// The presentation options of a notification shown while the application is in front.
constexpr unsigned notificationPresentationBadge = 1;
constexpr unsigned notificationPresentationSound = 2;
constexpr unsigned notificationPresentationList = 8;
constexpr unsigned notificationPresentationBanner = 16;

// What the centres tell their delegate, on the main thread.
class UUserNotificationCenterDelegate {
public:
    // Legacy: whether a notification shows while the application is in front.
    virtual bool shouldPresentNotification(const LegacyNotification& notification) { return true; }
    // Current: the presentation options of a notification while the application is in front.
    virtual unsigned willPresentNotification(const NotificationRequest& request) { return 0; }
    virtual void didReceiveNotificationResponse(const NotificationResponse& response, std::function<void()> complete)
    {
        complete();
    }
    virtual void didActivateNotification(const LegacyNotification& notification, int activationType,
                                         const std::string& replyText)
    {
    }
    virtual void didDismissAlert(const LegacyNotification& notification) {}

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
    // The completion gets an error text (empty without one), on a thread of its own.
    virtual void AddNotificationRequest(const NotificationRequest& request,
                                        std::function<void(const std::string& error)> complete) = 0;
    virtual void RemoveAllPendingNotificationRequests() = 0;
    virtual void RemoveAllDeliveredNotifications() = 0;
    // The requests of the notifications shown, on a thread of its own.
    virtual void GetDeliveredNotifications(std::function<void(const std::vector<NotificationRequest>&)> complete) = 0;

protected:
    ~IUserNotificationCenter() = default;
};

// The legacy centre.
class ILegacyUserNotificationCenter {
public:
    virtual void SetDelegate(UUserNotificationCenterDelegate* delegate) = 0;
    virtual void RemoveDeliveredNotification(const std::string& identifier) = 0;
    virtual void DeliverNotification(const LegacyNotification& notification) = 0;
    virtual void RemoveAllDeliveredNotifications() = 0;
    virtual std::vector<LegacyNotification> DeliveredNotifications() = 0;

protected:
    ~ILegacyUserNotificationCenter() = default;
};

IUserNotificationCenter* PlatformCurrentNotificationCenter();
ILegacyUserNotificationCenter* PlatformLegacyNotificationCenter();

// Whether the application has the newer registration for remote notifications, which takes no
// types and keeps a registered state. Older systems register by types only.
bool PlatformHasRemoteNotificationRegistration();
// The newer registration; the system answers with a device token.
void PlatformRegisterForRemoteNotifications();
// The newer registered state (false on older systems).
bool PlatformIsRegisteredForRemoteNotifications();
// The older registration for the types (badge, sound, alert as the authorisation options number
// them); the system answers with a device token.
void PlatformRegisterForRemoteNotifications(unsigned types);
// The types the user allows for remote notifications: on older systems those registered, on
// newer ones those the user granted to the current centre (0 before either).
unsigned PlatformEnabledRemoteNotificationTypes();
