#pragma once
// Test controls of the reachability monitor.
#include "platform/reachability/reachability.h"

// The network's status (reachable through Wi-Fi at process start); started monitors post a change.
void ReachabilitySetStatus(NetworkStatus status);
int ReachabilityObservers();
int ReachabilityStartedMonitors();
// Back to Wi-Fi, no observers (monitors that exist stay, stopped).
void ReachabilityReset();
