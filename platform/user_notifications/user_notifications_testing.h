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
// "delegate current", "delegate legacy", "authorize <options>", "remove pending <id>",
// "remove delivered <id>", "legacy remove <id>", oldest first; Take also forgets them.
std::vector<std::string> PlatformNotificationsTakeRecords();
// Back to the state at process start.
void PlatformNotificationsReset();
