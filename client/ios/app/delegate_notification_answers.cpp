// The user's answers to notifications: call actions go to the core as UI events, message links
// (extended by the answer) are opened as links.
#include <cctype>

#include "client/ios/app/phone_ios_delegate.h"
#include "client/ios/core/ios_tables.h"
#include "platform/app_bridge/ios_bridge.h"

namespace {

// Letters and digits stay, every other byte is %XX.
std::string PercentEncode(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (isalnum(c)) out += (char)c;
        else out += ShellFormat("%%%02X", c);
    }
    return out;
}

std::string ExtendLink(const std::string& link, const std::string& name, const std::string& value)
{
    return ShellFormat("%s%c%s=%s", link.c_str(), link.find('?') != std::string::npos ? '&' : '?', name.c_str(),
                       value.c_str());
}

const std::string* Find(const NotificationUserInfo& info, const char* key)
{
    auto it = info.find(key);
    return it == info.end() ? nullptr : &it->second;
}

}  // namespace

std::optional<NotificationUserInfo> PhoneIosDelegate::AnsweredUserInfo(const NotificationUserInfo& userInfo)
{
    return decryptNotificationPayload(userInfo, push_password());
}

bool PhoneIosDelegate::shouldPresentNotification(const LegacyNotification&)
{
    return true;
}

void PhoneIosDelegate::didReceiveLocalNotification(const LegacyNotification&)
{
    ios_printf("didReceiveLocalNotification");
}

unsigned PhoneIosDelegate::willPresentNotification(const NotificationRequest&)
{
    ios_printf("willPresentNotification");
    return notificationPresentationBadge | notificationPresentationSound | notificationPresentationList |
           notificationPresentationBanner;
}

void PhoneIosDelegate::didReceiveNotificationResponse(const NotificationResponse& response,
                                                      std::function<void()> complete)
{
    const std::string& category = response.request.content.categoryIdentifier;
    const std::string& action = response.actionIdentifier;
    std::optional<NotificationUserInfo> info;
    if (action == notificationDismissAction) {
        if (category != "call" && category != "conn") {
            complete();
            return;
        }
        info = AnsweredUserInfo(response.request.content.userInfo);
        const std::string* ref = info ? Find(*info, "callRef") : nullptr;
        if (ref && ref->find('\n') != std::string::npos) {
            ios_printf("handleActionWithIdentifier %s call %s", action.c_str(), ref->c_str());
            Event(eventNotificationReject, {IosArg::Text(ref->c_str())});
        }
    }
    else {
        info = AnsweredUserInfo(response.request.content.userInfo);
        unhideApplication();
        if (const std::string* link = info ? Find(*info, "msgLink") : nullptr) {
            std::string opened = *link;
            if (action != notificationDefaultAction)
                opened = response.textInput ? ExtendLink(*link, action, PercentEncode(response.userText))
                                            : ExtendLink(*link, category, action);
            forms_event_open_permalink(opened);
        }
        if (const std::string* ref = info ? Find(*info, "callRef") : nullptr) {
            ios_printf("handleActionWithIdentifier %s call %s", action.c_str(), ref->c_str());
            if (response.textInput)
                Event(eventNotificationReply, {IosArg::Text(ref->c_str()), IosArg::Text(response.userText.c_str())});
            else {
                u32 event = action == "accept" || action == "callback" ? eventNotificationAccept
                            : action == "reject"                        ? eventNotificationReject
                                                                        : eventNotificationDefault;
                Event(event, {IosArg::Text(ref->c_str())});
            }
        }
    }
    if (const std::string* msg = info ? Find(*info, "msgRef") : nullptr)
        ios_printf("handleActionWithIdentifier %s msg %s", action.c_str(), msg->c_str());
    complete();
}

void PhoneIosDelegate::didActivateNotification(const LegacyNotification& notification, int activationType,
                                               const std::string& replyText)
{
    std::optional<NotificationUserInfo> info = AnsweredUserInfo(notification.userInfo);
    unhideApplication();
    if (!info) return;
    if (const std::string* link = Find(*info, "msgLink")) {
        std::string opened = *link;
        if (activationType == legacyActivationReplied) opened = ExtendLink(*link, "reply", PercentEncode(replyText));
        else if (activationType == legacyActivationActionButton) opened = ExtendLink(*link, "decision", "yes");
        else if (activationType == legacyActivationAdditionalAction) opened = ExtendLink(*link, "decision", "no");
        forms_event_open_permalink(opened);
    }
    if (const std::string* ref = Find(*info, "callRef")) {
        ios_printf("handleActionWithIdentifier %u call %s", (unsigned)activationType, ref->c_str());
        if (activationType == legacyActivationReplied)
            Event(eventNotificationReply, {IosArg::Text(ref->c_str()), IosArg::Text(replyText.c_str())});
        else if (activationType == legacyActivationActionButton) Event(eventNotificationAccept, {IosArg::Text(ref->c_str())});
        else if (activationType == legacyActivationAdditionalAction)
            Event(eventNotificationReject, {IosArg::Text(ref->c_str())});
        else Event(eventNotificationDefault, {IosArg::Text(ref->c_str())});
    }
    if (const std::string* msg = Find(*info, "msgRef"))
        ios_printf("handleActionWithIdentifier %u msg %s", (unsigned)activationType, msg->c_str());
}

void PhoneIosDelegate::didDismissAlert(const LegacyNotification& notification)
{
    if (!notification.hasActionButton) return;
    std::optional<NotificationUserInfo> info = AnsweredUserInfo(notification.userInfo);
    if (!info) return;
    const std::string* ref = Find(*info, "callRef");
    if (ref && ref->find('\n') != std::string::npos) {
        ios_printf("handleActionWithIdentifier dismiss call %s", ref->c_str());
        Event(eventNotificationReject, {IosArg::Text(ref->c_str())});
    }
    if (const std::string* msg = Find(*info, "msgRef")) ios_printf("handleActionWithIdentifier dismiss msg %s", msg->c_str());
}
