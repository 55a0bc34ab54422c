#pragma once
// The system's intents as the shell uses them: an outgoing start-call interaction is donated so
// that the system offers the application for calls.
#include <functional>
#include <string>

// Whether the start-call intent class answers the initialiser that takes a call record filter,
// the call record to call back, the audio route, the destination type, the contacts and the
// call capability (systems without it get no donation).
bool StartCallIntentAnswersCallRecordInitialiser();
// Donates an outgoing interaction of an empty start-call intent without response; the
// completion gets an error text (empty on success) on a thread of its own.
void DonateStartCallInteraction(std::function<void(const std::string& error)> complete);

// The web-browsing activity type.
constexpr const char* userActivityTypeBrowsingWeb = "NSUserActivityTypeBrowsingWeb";
// Handle types and call capabilities of a start-call intent.
constexpr int personHandleTypePhoneNumber = 2;
constexpr int callCapabilityAudio = 1;
constexpr int callCapabilityVideo = 2;

// An activity the system hands the application to continue: a web page, or an interaction
// with an intent (the start-call intent: its first contact's handle and name, the capability).
struct UserActivity {
    std::string activityType;
    std::string webpageURL;
    std::string referrerURL;
    std::string intentClassName;  // empty without an intent
    int personHandleType = 0;
    std::string personHandleValue;
    std::string personDisplayName;
    int callCapability = 0;
};
