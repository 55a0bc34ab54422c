#pragma once
// Test controls of the call-provider stand-in: what the application reported and requested,
// the system's answers, and the user's actions.
#include <string>
#include <vector>

#include "platform/call_kit/call_kit.h"

// Whether the provider classes exist (they do at process start).
void PlatformCxSetPresent(bool present);
// Every call to the provider and the controller as one line, oldest first; Take also forgets
// them. "provider <name>", "configuration <fields>", "incoming <uuid> <update>",
// "updated <uuid> <update>", "connecting <uuid>", "connected <uuid>", "ended <uuid> <reason>",
// "transaction <action>[, <action>...]", "fulfil <action>", "fail <action>", "delegate"; an
// update reads "<type>:<value> '<name>' video=<0|1> dtmf= hold= group= ungroup=", an action
// "<kind> <uuid> <fields>".
std::vector<std::string> PlatformCxTakeRecords();
// The next incoming report / transaction fails with this error (once each).
void PlatformCxFailNextIncoming(const CxError& error);
void PlatformCxFailNextTransaction(const CxError& error);
// The user (or the system) acts: the action reaches the delegate of the newest provider on the
// main queue.
void PlatformCxPerform(const CxAction& action);
// The system activates or deactivates the call's audio session, on the main queue.
void PlatformCxActivateAudioSession(bool active);
// Lower-case hexadecimal, 32 digits.
std::string PlatformCxUuidText(const CxUuid& uuid);
// Back to the state at process start (the records forgotten, the classes present).
void PlatformCxReset();
