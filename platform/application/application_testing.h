#pragma once
// Test controls of the application stand-in: what the application showed, and the answers its
// alerts get.
#include <string>
#include <vector>

#include "platform/application/application.h"

// The alerts shown so far, oldest first; Take also forgets them.
std::vector<AlertRequest> PlatformAppTakeAlerts();
// The answer of the next alerts, in order; without one an alert gets button 0, unsuppressed.
void PlatformAppQueueAlertAnswer(const AlertAnswer& answer);
// "deliver <id> <title>: <text>", "remove <id>" and "distributed <name> <object>", oldest first; Take also forgets them.
std::vector<std::string> PlatformAppTakeNotifications();
// The next launch comes from the activation of this user notification.
void PlatformAppSetLaunchNotification(const std::string& identifier);
// Puts the object back to its state at process start (not running, inactive, regular policy, no
// delegate, nothing scheduled or recorded).
void PlatformAppReset();
// Moves the simulated mouse.
void PlatformAppSetMouseLocation(double x, double y);
