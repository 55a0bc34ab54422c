// Notifications, badge and toasts: what the centres and the Dock tile are asked to show for the
// core's requests, and what the user's answers send to the core.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "client/ios/app/phone_ios_delegate.h"
#include "platform/application/application_testing.h"
#include "platform/documents/documents_dir.h"
#include "platform/dock_tile/dock_tile_testing.h"
#include "platform/log/platform_log.h"
#include "platform/main_queue/main_queue.h"
#include "platform/url_download/url_download_testing.h"
#include "platform/user_notifications/user_notifications_testing.h"
#include "test/client/ios/app/core_reader.h"
#include "test/client/ios/app/run_for.h"

namespace {

using Lines = std::vector<std::string>;

class DelegateNotifications : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("notifications-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "Documents" / "Downloads");
        SetDocumentsDirectory((folder / "Documents").c_str());
        setenv("HUBLIO_RUNNING_APPS", (folder / "running").c_str(), 1);
        PlatformAppReset();
        PlatformMainQueueDrain();
        PlatformNotificationsReset();
        UrlDownloadReset();
        DockTileTakeLabels();
        delegate.ApplicationWillFinishLaunching();
        core.Take();
        logFrom = PlatformLogNextId();
    }
    void TearDown() override
    {
        PlatformMainQueueDrain();
        PlatformAppReset();
        PlatformNotificationsReset();
        SetDocumentsDirectory(nullptr);
        unsetenv("HUBLIO_RUNNING_APPS");
        std::filesystem::remove_all(folder);
    }
    void Add(const char* ref, int type, const char* title, const char* text, const char* sound,
             const char* button, const char* accept, const char* reject, const char* link = nullptr,
             const char* image = nullptr)
    {
        delegate.formsAddLocalNotification(ref, type, title, text, nullptr, image, sound, button, accept, reject, link);
    }
    Lines LogLines(const char* prefix)
    {
        Lines lines;
        for (const PlatformLogMessage& m : PlatformLogRead(logFrom))
            if (m.text.rfind(prefix, 0) == 0) lines.push_back(m.text);
        return lines;
    }

    std::filesystem::path folder;
    uint64_t logFrom = 0;
    PhoneIosDelegate delegate{PlatformApp()};
    CoreReader core;
};

}  // namespace

TEST_F(DelegateNotifications, CategoriesFollowTheButtonsTypeAndReference)
{
    struct Case {
        const char* ref;
        int type;
        const char* button;
        const char* accept;
        const char* category;
    };
    const Case cases[] = {
        {"r1", 1, "", "Accept", "call"},    {"r2", 2, "", "Accept", "decision"},
        {"r3", 6, "Reply", "", "reply"},    {"r4", 4, "Reply", "", "reply"},
        {"num:123", 0, "Call", "", "missed"}, {"x\n sip:bob", 0, "Call", "", "missed"},
        {"", 0, "Call", "", "missed"},      {"conn-7", 0, "Call", "", "conn"},
        {"r5", 0, "", "", ""},
    };
    for (const Case& c : cases) {
        Add(c.ref, c.type, "T", "", "", c.button, c.accept, "");
        Lines r = PlatformNotificationsTakeRecords();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0], "add " + std::string(c.ref) + " [" + c.category + "] 'T' ' ' sound= images=0 callRef=" + c.ref);
    }
    Add(nullptr, 0, "", "Missed call", "*", "Call back", "", "");
    EXPECT_EQ(PlatformNotificationsTakeRecords(),
              Lines{"add  [missed] '' 'Missed call' sound=default images=0 callRef="});
}

TEST_F(DelegateNotifications, TheLegacyCentreGetsButtons)
{
    PlatformNotificationsSetPresent(true, false);
    Add("r1", 1, "Alice", "calls", "ring", "", "Accept", "Reject", "https://h/m");
    Add("r2", 6, "Bob", "", "", "Reply", "", "");
    Add("r3", 0, "", "", "", "", "", "");
    EXPECT_EQ(PlatformNotificationsTakeRecords(),
              (Lines{"legacy deliver r1 'Alice' 'calls' sound=ring action='Accept' other='Reject' reply=0 image= "
                     "callRef=r1 msgLink=https://h/m",
                     "legacy deliver r2 'Bob' ' ' sound= action='Reply' other='' reply=1 image= callRef=r2",
                     "legacy deliver r3 '' ' ' sound= other='' reply=0 image= callRef=r3"}));
    EXPECT_EQ(delegate.pendingLocalNotifications.size(), 3u);
}

TEST_F(DelegateNotifications, RemovalByPrefixWithdrawsAllOnceNoneIsLeft)
{
    for (const char* ref : {"abc", "abc-1", "xabc"}) Add(ref, 0, "", "", "", "", "", "");
    PlatformNotificationsTakeRecords();
    delegate.formsRemoveLocalNotification("abc");
    EXPECT_EQ(PlatformNotificationsTakeRecords(), (Lines{"remove pending abc", "remove delivered abc",
                                                         "remove pending abc-1", "remove delivered abc-1"}));
    EXPECT_TRUE(DockTileTakeLabels().empty()) << "xabc is still pending";
    delegate.formsRemoveLocalNotification("xabc");
    EXPECT_EQ(PlatformNotificationsTakeRecords(),
              (Lines{"remove pending xabc", "remove delivered xabc", "legacy remove all", "remove all delivered",
                     "remove all pending"}));
    EXPECT_EQ(DockTileTakeLabels(), (Lines{"0", "none"}));
}

TEST_F(DelegateNotifications, BadgeCountsAddUp)
{
    struct Step {
        const char* ref;
        int count;
        const char* text;
        Lines labels;
    };
    const Step steps[] = {
        {"calls", 2, "", {"2"}},
        {"chat", 3, "", {"5"}},
        {"calls", 0, "x", {"3"}},  // a text keeps the entry
        {"calls", 0, "", {"3"}},
        {"chat", 0, "", {"0", "none"}},
    };
    for (const Step& s : steps) {
        delegate.formsSetBadgeCount(s.ref, s.count, s.text);
        EXPECT_EQ(DockTileTakeLabels(), s.labels) << s.ref << " " << s.count;
    }
    EXPECT_TRUE(delegate.state.pendingBadgeCounts.empty());
}

TEST_F(DelegateNotifications, AnswersOfTheCurrentCentreReachTheCore)
{
    struct Case {
        const char* category;
        const char* ref;
        const char* link;
        const char* action;
        const char* text;  // null: no text input
        Lines core;
    };
    const Case cases[] = {
        {"call", "r1", nullptr, "accept", nullptr, {"3:r1"}},
        {"missed", "r1", nullptr, "callback", nullptr, {"3:r1"}},
        {"call", "r1", nullptr, "reject", nullptr, {"4:r1"}},
        {"call", "r1\nx", nullptr, "dismiss", nullptr, {"4:r1\nx"}},
        {"call", "r1", nullptr, "dismiss", nullptr, {}},
        {"missed", "r1\nx", nullptr, "dismiss", nullptr, {}},
        {"reply", "r2", "https://h/m?id=1", "reply", "hello world", {"38:https://h/m?id=1&reply=hello%20world", "5:r2,hello world"}},
        {"decision", "r3", "https://h/d", "yes", nullptr, {"38:https://h/d?decision=yes", "2:r3"}},
        {"conn", "r4", "https://h/c", "default", nullptr, {"38:https://h/c", "2:r4"}},
    };
    for (const Case& c : cases) {
        NotificationResponse r;
        r.request.identifier = c.ref;
        r.request.content.categoryIdentifier = c.category;
        r.request.content.userInfo = {{"callRef", c.ref}};
        if (c.link) r.request.content.userInfo["msgLink"] = c.link;
        r.actionIdentifier = c.action;
        r.textInput = c.text != nullptr;
        r.userText = c.text ? c.text : "";
        bool completed = false;
        delegate.didReceiveNotificationResponse(r, [&] { completed = true; });
        EXPECT_TRUE(completed);
        EXPECT_EQ(core.Take(), c.core) << c.category << " " << c.action;
    }
}

TEST_F(DelegateNotifications, AnswersOfTheLegacyCentreReachTheCore)
{
    LegacyNotification n;
    n.identifier = "r1";
    n.userInfo = {{"callRef", "r1"}, {"msgLink", "https://h/m"}};
    struct Case {
        int activation;
        const char* reply;
        Lines core;
    };
    const Case cases[] = {
        {legacyActivationActionButton, "", {"38:https://h/m?decision=yes", "3:r1"}},
        {legacyActivationAdditionalAction, "", {"38:https://h/m?decision=no", "4:r1"}},
        {legacyActivationReplied, "on my way", {"38:https://h/m?reply=on%20my%20way", "5:r1,on my way"}},
        {legacyActivationContentsClicked, "", {"38:https://h/m", "2:r1"}},
    };
    for (const Case& c : cases) {
        delegate.didActivateNotification(n, c.activation, c.reply);
        EXPECT_EQ(core.Take(), c.core) << c.activation;
    }
    n.hasActionButton = true;
    delegate.didDismissAlert(n);
    EXPECT_TRUE(core.Take().empty()) << "a reference without a line feed";
    n.userInfo["callRef"] = "r1\nnum:200";
    delegate.didDismissAlert(n);
    EXPECT_EQ(core.Take(), Lines{"4:r1\nnum:200"});
    EXPECT_EQ(delegate.willPresentNotification({}), 27u);
    uint64_t from = PlatformLogNextId();
    delegate.didReceiveLocalNotification(n);
    std::vector<PlatformLogMessage> logged = PlatformLogRead(from);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].text, "didReceiveLocalNotification");
    EXPECT_TRUE(core.Take().empty()) << "a delivered local notification is only logged";
}

TEST_F(DelegateNotifications, ImagesAreSavedIntoDownloadsUnderTheirOwnNameOnly)
{
    UrlDownloadServe("https://img.example/pic?size=2", {1, 2, 3}, "../../../etc/evil");
    UrlDownloadServe("https://img.example/a/photo.jpg", {4, 5}, "");
    Add("r1", 0, "", "", "", "", "", "", nullptr, "https://img.example/pic?size=2");
    Add("r2", 0, "", "", "", "", "", "", nullptr, "https://img.example/a/photo.jpg");
    Add("r3", 0, "", "", "", "", "", "", nullptr, "https://img.example/missing");
    Lines r = PlatformNotificationsTakeRecords();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_NE(r[0].find(" images=1 "), std::string::npos);
    EXPECT_NE(r[1].find(" images=1 "), std::string::npos);
    EXPECT_NE(r[2].find(" images=0 "), std::string::npos);
    std::filesystem::path downloads = folder / "Documents" / "Downloads";
    EXPECT_EQ(std::filesystem::file_size(downloads / "evil.png"), 3u);
    EXPECT_EQ(std::filesystem::file_size(downloads / "photo.jpg"), 2u);
    EXPECT_FALSE(std::filesystem::exists(folder / "etc"));
    EXPECT_EQ(LogLines("formsAddLocalNotification failed to download image").size(), 1u);
}

TEST_F(DelegateNotifications, AToastIsKeptForThreeSecondsAfterItsAlert)
{
    delegate.showToast_("Callback...");
    std::vector<AlertRequest> alerts = PlatformAppTakeAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Callback...");
    EXPECT_EQ(ShellTextUtf8(delegate.formsActiveToastText()), "Callback...");
    RunMainLoopFor(3300);
    EXPECT_FALSE(delegate.formsActiveToastText().has_value());
}

TEST_F(DelegateNotifications, TheAddressBookWarningIsToldOnce)
{
    delegate.alertViewReturnCode(0);
    delegate.alertViewReturnCode(0);
    EXPECT_EQ(core.Take(), Lines{"1:PHONE/ADDRESS-BOOK-INACCESSIBLE-WARNED=1"});
}
