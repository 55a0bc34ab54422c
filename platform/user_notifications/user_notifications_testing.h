#pragma once
// Test controls of the user-notification centres.
#include <string>
#include <vector>

#include "platform/user_notifications/user_notifications.h"

// Which centre classes the system has (both at process start).
void PlatformNotificationsSetPresent(bool legacy, bool current);
// While held, an authorisation request waits for PlatformNotificationsAnswerAuthorization;
// otherwise it is granted at once (the default).
void PlatformNotificationsHoldAuthorization(bool hold);
// Answers the waiting request on a thread of its own; false when none waits.
bool PlatformNotificationsAnswerAuthorization(bool granted, const std::string& error);
// The categories last set on the current centre.
std::vector<NotificationCategory> PlatformNotificationsCategories();
// Whether the system has the newer registration for remote notifications (not at process start).
void PlatformNotificationsSetRemoteRegistration(bool newer);
// "delegate current", "delegate legacy", "authorize <options>", "remove pending <id>",
// "remove delivered <id>", "legacy remove <id>", "add <request>", "legacy deliver <notification>",
// "remove all pending", "remove all delivered", "legacy remove all", "register remote" (the newer
// registration), "register remote <types>" (the older one), oldest first; Take also
// forgets them. A request reads "<id> [<category>] '<title>' '<body>' sound=<s> images=<n>
// <key>=<value>...", a legacy notification "<id> '<title>' '<text>' sound=<s> action='<title>'
// other='<title>' reply=<0|1> image=<url> <key>=<value>..." (action only with the action button).
std::vector<std::string> PlatformNotificationsTakeRecords();
// The next added request fails with this error (once).
void PlatformNotificationsFailNextRequest(const std::string& error);
// Back to the state at process start.
void PlatformNotificationsReset();
