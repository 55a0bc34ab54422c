// Push payloads and the configuration file of the Documents folder.
#include "client/ios/app/phone_ios_delegate.h"
#include "platform/app_bridge/ios_bridge.h"

std::optional<NotificationUserInfo> PhoneIosDelegate::decryptNotificationPayload(
    const NotificationUserInfo& userInfo, const std::optional<std::string>& pushPassword)
{
    // The application's own notifications carry their reference plainly.
    if (userInfo.count("callRef")) return userInfo;
    ios_printf("decryptNotificationPayload no payload data");
    return std::nullopt;
}

std::optional<std::string> PhoneIosDelegate::push_password()
{
    ios_printf("no password");
    return std::nullopt;
}
