// The user-interface start of the delegate, without a core thread: the permission questions
// that hold it back, the notification centres, the start-call intent and a link kept from before
// the start; and what activation does with the notifications kept meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client/ios/app/phone_ios_delegate.h"
#include "client/ios/ios_async/bridge_words.h"
#include "platform/apple_events/apple_events_testing.h"
#include "platform/application/application_testing.h"
#include "platform/capture_access/capture_access_testing.h"
#include "platform/intents/intents_testing.h"
#include "platform/log/platform_log.h"
#include "platform/main_queue/main_queue.h"
#include "platform/reachability/reachability_testing.h"
#include "platform/user_notifications/user_notifications_testing.h"
#include "test/client/ios/app/core_reader.h"

namespace {

class DelegateStartUi : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformAppReset();
        PlatformMainQueueDrain();
        CaptureAccessReset();
        PlatformNotificationsReset();
        IntentsReset();
        ReachabilityReset();
        AppleEventsReset();
        logFrom = PlatformLogNextId();
        delegate.hooks.registerForRemoteNotification = [this] { remoteRegistrations++; };
        delegate.ApplicationWillFinishLaunching();
    }
    void TearDown() override
    {
        PlatformMainQueueDrain();
        AppleEventsReset();
        PlatformAppReset();
    }

    // The log lines since the test began that start with one of prefixes.
    std::vector<std::string> Lines(std::initializer_list<const char*> prefixes)
    {
        std::vector<std::string> lines;
        for (const PlatformLogMessage& m : PlatformLogRead(logFrom))
            for (const char* p : prefixes)
                if (m.text.rfind(p, 0) == 0) lines.push_back(m.text);
        return lines;
    }

    uint64_t logFrom = 0;
    int remoteRegistrations = 0;
    PhoneIosDelegate delegate{PlatformApp()};
    CoreReader core;
};

TEST_F(DelegateStartUi, PermissionQuestionsHoldTheStartBackUntilTheUserAnswers)
{
    CaptureAccessSetStatus(CaptureMedia::Audio, CaptureAuthorization::NotDetermined);
    CaptureAccessSetStatus(CaptureMedia::Video, CaptureAuthorization::NotDetermined);
    PlatformNotificationsHoldAuthorization(true);
    // The link opening keeps a link that arrives before the start.
    delegate.hooks.handleGetURLEvent = [this](const std::string& url) {
        if (!delegate.state.uiStarted) delegate.state.commands = std::u16string(url.begin(), url.end());
    };

    delegate.try_start_ui();
    ASSERT_TRUE(AppleEventsSend({kInternetEventClass, kAEGetURL, "hublio:call 123"}));
    PlatformMainQueueDrain();
    EXPECT_EQ(CaptureAccessQuestions(CaptureMedia::Audio), 1);
    EXPECT_EQ(CaptureAccessQuestions(CaptureMedia::Video), 0) << "one question at a time";
    EXPECT_TRUE(PlatformNotificationsCategories().empty());
    EXPECT_FALSE(delegate.state.uiStarted);
    EXPECT_TRUE(delegate.state.commands.has_value());

    ASSERT_TRUE(CaptureAccessAnswer(CaptureMedia::Audio, false));
    PlatformMainQueueDrain();
    EXPECT_EQ(CaptureAccessQuestions(CaptureMedia::Video), 1);
    EXPECT_TRUE(PlatformNotificationsCategories().empty()) << "still waiting for the camera answer";
    EXPECT_TRUE(core.Take().empty());

    ASSERT_TRUE(CaptureAccessAnswer(CaptureMedia::Video, true));
    PlatformMainQueueDrain();
    EXPECT_TRUE(delegate.state.uiStarted);
    EXPECT_FALSE(delegate.state.recordPermissionGranted);
    EXPECT_TRUE(delegate.state.videoPermissionGranted);
    EXPECT_EQ(Lines({"Refused permissions"}), (std::vector<std::string>{"Refused permissions: microphone"}));
    EXPECT_EQ(core.Take(), (std::vector<std::string>{"38:hublio:call 123"})) << "the kept link reaches the core";
    EXPECT_FALSE(delegate.state.commands.has_value());

    // The categories with their actions, then the authorisation question for badge, sound,
    // alert and car play.
    std::vector<std::string> categories;
    for (const NotificationCategory& c : PlatformNotificationsCategories()) {
        std::string text = c.identifier + (c.customDismissAction ? "(dismiss)" : "") + ":";
        EXPECT_TRUE(c.intentIdentifiers.empty());
        for (const NotificationAction& a : c.actions)
            text += " " + a.identifier + "/" + a.title + (a.destructive ? "!" : "") +
                    (a.textInput ? "[" + a.textInputButtonTitle + "|" + a.textInputPlaceholder + "]" : "");
        categories.push_back(text);
    }
    EXPECT_EQ(categories, (std::vector<std::string>{"call(dismiss): accept/Accept reject/Reject!",
                                                    "conn(dismiss): disconnect/Disconnect!",
                                                    "missed(dismiss): callback/Callback",
                                                    "decision(dismiss): yes/Yes no/No",
                                                    "reply(dismiss): reply/Reply[Reply|]"}));
    std::vector<std::string> records = PlatformNotificationsTakeRecords();
    EXPECT_NE(std::find(records.begin(), records.end(), "authorize 15"), records.end());
    EXPECT_EQ(remoteRegistrations, 0) << "push registration waits for the authorisation answer";

    ASSERT_TRUE(PlatformNotificationsAnswerAuthorization(false, "not allowed"));
    PlatformMainQueueDrain();
    EXPECT_EQ(remoteRegistrations, 1);
    EXPECT_EQ(Lines({"UNUserNotificationCenter"}),
              (std::vector<std::string>{"UNUserNotificationCenter requestAuthorizationWithOptions failed not allowed"}));
}

// Whichever centres the system has: the delegate of each, categories and the authorisation only
// with the current one, push registration at once without it; at activation the kept
// notifications are withdrawn through the current centre, else through the legacy one.
TEST_F(DelegateStartUi, TheCentresThatExistServeTheStartAndTheActivation)
{
    struct Case {
        bool legacy, current;
        std::vector<std::string> atStart;
        int remoteAtOnce;
        std::vector<std::string> atActivation;
    } cases[] = {
        {true, true, {"delegate legacy", "delegate current", "authorize 15"}, 0,
         {"remove pending a", "remove delivered a", "remove pending b", "remove delivered b"}},
        {false, true, {"delegate current", "authorize 15"}, 0,
         {"remove pending a", "remove delivered a", "remove pending b", "remove delivered b"}},
        {true, false, {"delegate legacy"}, 1, {"legacy remove a", "legacy remove b"}},
        {false, false, {}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.legacy) + std::to_string(c.current));
        PlatformNotificationsReset();
        PlatformNotificationsSetPresent(c.legacy, c.current);
        PlatformNotificationsHoldAuthorization(true);
        remoteRegistrations = 0;
        delegate.state.uiStarted = false;
        delegate.try_start_ui();
        EXPECT_EQ(PlatformNotificationsTakeRecords(), c.atStart);
        EXPECT_EQ(remoteRegistrations, c.remoteAtOnce);
        EXPECT_EQ(PlatformNotificationsCategories().size(), c.current ? 5u : 0u);

        delegate.remoteLocalNotifications = {{"a"}, {"b"}};
        delegate.ApplicationDidBecomeActive();
        EXPECT_EQ(PlatformNotificationsTakeRecords(), c.atActivation);
        EXPECT_TRUE(delegate.remoteLocalNotifications.empty());
        PlatformNotificationsAnswerAuthorization(true, "");
        PlatformMainQueueDrain();
    }
}

TEST_F(DelegateStartUi, ActivationBeforeTheStartKeepsTheNotificationsAndAfterABackgroundRebinds)
{
    CaptureAccessSetStatus(CaptureMedia::Audio, CaptureAuthorization::NotDetermined);
    int reachabilityStops = 0, polls = 0;
    delegate.hooks.stopReachabilityTask = [&] { reachabilityStops++; };
    delegate.hooks.startPolling = [&] { polls++; };
    delegate.try_start_ui();
    delegate.remoteLocalNotifications = {{"kept"}};
    delegate.ApplicationDidBecomeActive();
    EXPECT_TRUE(delegate.state.didBecomeActive);
    EXPECT_EQ(delegate.remoteLocalNotifications.size(), 1u) << "nothing happens before the start";
    EXPECT_EQ(polls, 0);

    CaptureAccessAnswer(CaptureMedia::Audio, true);
    PlatformMainQueueDrain();
    ASSERT_TRUE(delegate.state.uiStarted);
    delegate.ApplicationWillResignActive();
    EXPECT_FALSE(delegate.state.didBecomeActive);
    delegate.ApplicationDidResignActive();
    u32 before = MainRequestFlags.load();
    delegate.ApplicationDidBecomeActive();
    EXPECT_TRUE(delegate.remoteLocalNotifications.empty());
    EXPECT_FALSE(delegate.state.didEnterBackground);
    EXPECT_EQ(reachabilityStops, 1);
    EXPECT_EQ(polls, 1);
    EXPECT_NE((MainRequestFlags.load() ^ before) & mainNetworkResetBit, 0u) << "the core's sockets rebind";
    delegate.ApplicationDidBecomeActive();
    EXPECT_EQ(reachabilityStops, 1) << "only after a background";
    EXPECT_EQ(polls, 2);
}

TEST_F(DelegateStartUi, TheStartCallIntentIsDonatedWhereTheSystemHasIt)
{
    struct Case {
        bool answered;
        const char* error;
        int donations;
        std::vector<std::string> lines;
    } cases[] = {
        {true, "", 1, {"donateInteractionWithCompletion success"}},
        {true, "no intents", 1, {"donateInteractionWithCompletion failed no intents"}},
        {false, "", 0, {}},
    };
    for (const Case& c : cases) {
        IntentsReset();
        IntentsSetInitialiserAnswered(c.answered);
        IntentsSetDonationError(c.error);
        logFrom = PlatformLogNextId();
        delegate.try_start_ui();
        EXPECT_EQ(IntentsDonations(), c.donations);
        EXPECT_EQ(Lines({"donateInteraction"}), c.lines);
    }
}

// Push registration once the user answered the authorisation question: newer systems register
// without types and report their registered state, with the types the user granted; older ones
// register badge, sound and alert, and the alert type tells whether pushes are on.
TEST_F(DelegateStartUi, PushRegistrationTakesThePathTheSystemHas)
{
    struct Case {
        bool newer;
        bool granted;
        const char* registration;
        const char* types;
    } cases[] = {
        {false, true, "register remote 7", " Badge Sound Alert"},
        {true, true, "register remote", " Badge Sound Alert"},
        {true, false, "register remote", ""},
    };
    delegate.hooks.registerForRemoteNotification = [this] { delegate.registerForRemoteNotification(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.newer ? "newer" : "older") + (c.granted ? " granted" : " refused"));
        PlatformNotificationsReset();
        PlatformNotificationsSetRemoteRegistration(c.newer);
        PlatformNotificationsHoldAuthorization(true);
        delegate.state.uiStarted = false;
        delegate.try_start_ui();
        ASSERT_TRUE(PlatformNotificationsAnswerAuthorization(c.granted, c.granted ? "" : "not allowed"));
        PlatformNotificationsTakeRecords();
        EXPECT_FALSE(delegate.isPushNotificationOn()) << "granted alerts are no registration";

        PlatformMainQueueDrain();
        EXPECT_EQ(PlatformNotificationsTakeRecords(), std::vector<std::string>{c.registration});
        EXPECT_TRUE(delegate.isPushNotificationOn());
        logFrom = PlatformLogNextId();
        delegate.didRegisterForRemoteNotificationsWithDeviceToken({0x01, 0xfe});
        EXPECT_EQ(Lines({"didRegister"}),
                  std::vector<std::string>{std::string("didRegisterForRemoteNotificationsWithDeviceToken: 01fe") + c.types});
    }
}

}  // namespace
