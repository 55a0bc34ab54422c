// The forms properties the core sets: their effects on the delegate, the platform and the core;
// the display-sleep assertion, the idle-time automatic offline and the ringtone file lookup.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "client/ios/app/phone_ios_delegate.h"
#include "platform/application/application_testing.h"
#include "platform/documents/documents_dir.h"
#include "platform/hid_idle/hid_idle_testing.h"
#include "platform/iokit/iokit_testing.h"
#include "platform/launcher/launcher.h"
#include "platform/main_queue/main_queue.h"
#include "platform/tone_playback/tone_playback.h"
#include "platform/user_defaults/user_defaults.h"
#include "platform/user_defaults/user_defaults_testing.h"
#include "platform/workspace/workspace_testing.h"
#include "test/client/ios/app/core_reader.h"
#include "test/client/ios/app/run_for.h"

namespace {

using Lines = std::vector<std::string>;

class DelegateProperties : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("properties-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "Documents" / "Ringtones");
        std::filesystem::create_directories(folder / "Resources" / "Ringtones");
        SetDocumentsDirectory((folder / "Documents").c_str());
        setenv("HUBLIO_BUNDLE_RESOURCES", (folder / "Resources").c_str(), 1);
        setenv("HUBLIO_RUNNING_APPS", (folder / "running").c_str(), 1);
        PlatformAppReset();
        PlatformMainQueueDrain();
        IOKitTestingReset();
        UserDefaultsReset();
        HIDSystemSetIdleTime(0);
        WorkspaceTakeOpenedURLs();
        delegate.ApplicationWillFinishLaunching();
        delegate.hooks.save_log = [this](bool on) { saved.push_back(on); };
        core.Take();
    }
    void TearDown() override
    {
        PlatformMainQueueDrain();
        PlatformAppReset();
        IOKitTestingReset();
        HIDSystemSetIdleTime(0);
        ios_tunes_xml = nullptr;
        SetDocumentsDirectory(nullptr);
        unsetenv("HUBLIO_BUNDLE_RESOURCES");
        unsetenv("HUBLIO_RUNNING_APPS");
        std::filesystem::remove_all(folder);
    }
    void Set(const char* key, const char* value) { delegate.formsSetFormsProperty(key, value); }
    void Touch(const std::filesystem::path& file) { std::ofstream(file) << "x"; }

    std::filesystem::path folder;
    std::vector<bool> saved;
    PhoneIosDelegate delegate{PlatformApp()};
    CoreReader core;
};

}  // namespace

TEST_F(DelegateProperties, PropertiesSetTheirValues)
{
    struct Case {
        const char* key;
        const char* value;
        std::function<bool()> applied;
    };
    DelegateState& s = delegate.state;
    const Case cases[] = {
        {"FORMS/NEW-CONTACT-NAME", "Alice", [&] { return delegate.add_contact_name == "Alice"; }},
        {"FORMS/NEW-CONTACT-E164", "+4930", [&] { return delegate.add_contact_e164 == "+4930"; }},
        {"CPU/LOG-BROWSER", "1", [] { return PhoneIosDelegate::LogBrowser(); }},
        {"FORMS/RING-IN-HEADSET", "0", [] { return !PhoneIosDelegate::RingInHeadset(); }},
        {"ANDROID/DIALER-CLAIM", "7x", [&] { return delegate.dialer_claim == 7; }},
        {"ANDROID/GSM-USE", "", [&] { return s.gsm_use == 0; }},
        {"FORMS/GSM-CALL-METHOD", "2", [&] { return s.gsm_call_method == 2; }},
        {"FORMS/MOBILITY-PHONE-NUMBER", "+4917", [&] { return ShellTextUtf8(s.mobility_phone_number) == "+4917"; }},
        {"ANDROID/DOCKING-SWITCHES-HOOK", "yes", [&] { return delegate.docking_switches_hook; }},
        {"FORMS/ACTIVE-AFTER-CLOSE", "1", [&] { return s.activeAfterClose; }},
        {"PHONE/DIAL-LOCATION", "CC 49 len 2", [&] {
             return s.dial_location_parts.countryCode == "49" && s.dial_location_parts.internalLength == 3;
         }},
        {"FORMS/SET-PREVIEW-CODER", "5", [&] { return s.previewCoder == 5; }},
        {"FORMS/PUSH-PASSWORD", "0a1b", [] { return UserDefaultsString("group.org.hublio/pushPassword") == "0a1b"; }},
        {"FORMS/UNKNOWN", "1", [] { return true; }},
    };
    for (const Case& c : cases) {
        Set(c.key, c.value);
        EXPECT_TRUE(c.applied()) << c.key;
    }
    EXPECT_EQ(UserDefaultsSynchronizations(), 1);
    Set("CPU/SAVE-LOG", "");
    Set("CPU/SAVE-LOG", "1");
    EXPECT_EQ(saved, (std::vector<bool>{false, true}));
    Set("FORMS/SOFTWARE-UPDATE", "");
    EXPECT_EQ(WorkspaceTakeOpenedURLs(), Lines{"file://" + (folder / "Documents").string() + "/hublio.pkg"});
}

TEST_F(DelegateProperties, ShutdownRegistrationAndMobileDialling)
{
    Set("CPU/SHUTDOWN", "0");
    Set("CPU/SHUTDOWN", "");
    EXPECT_TRUE(core.Take().empty());
    Set("CPU/SHUTDOWN", "1");
    EXPECT_EQ(core.Take(), Lines{"1:CPU/SHUTDOWN="});

    delegate.state.cxCalls.push_back(std::make_shared<CxCall>(ShellUuid{}, ShellUuid{1}, u"200", false, true));
    Set("PHONE/ACTIVE-USER-REGSTATE", "0");
    EXPECT_TRUE(delegate.state.registrationStateUp) << "any value marks the registration up";
    const std::string noMediaCall = "1:PHONE/PBX-VELMORA-DATA-MOBILITY=<no-media-call on=\"false\"/>";
    EXPECT_EQ(core.Take(), Lines{noMediaCall}) << "only 1 checks unclaimed calls";
    Set("PHONE/ACTIVE-USER-REGSTATE", "1");
    EXPECT_EQ(core.Take(), (Lines{noMediaCall, "37:01000000000000000000000000000000"}));

    Set("PHONE/DIAL-GSM", "0301");
    Set("PHONE/DIAL-GSM", "0301;200");
    EXPECT_EQ(WorkspaceTakeOpenedURLs(), Lines{"tel:0301"});
    delegate.dialGSMTimeout();
    Set("PHONE/DIAL-DIRECT-GSM", "0302");
    EXPECT_EQ(WorkspaceTakeOpenedURLs(), Lines{"tel:0302"});
}

TEST_F(DelegateProperties, DisplaySleepIsHeldWhileRequestsAreOutstanding)
{
    struct Step {
        const char* value;
        int count;
        bool held;
    };
    const Step steps[] = {{"1", 1, true}, {"1", 2, true}, {"0", 1, true}, {"0", 0, false}, {"0", 0, false}};
    for (const Step& s : steps) {
        Set("FORMS/DISABLE-POWER-SAVING", s.value);
        EXPECT_EQ(delegate.state.disable_power_saving, s.count);
        EXPECT_EQ(IOKitTestingLive().assertions, s.held ? 1 : 0);
        EXPECT_EQ(delegate.systemPowerContext->cancelSleep, s.held);
        EXPECT_EQ(delegate.systemPowerContext->assertion != 0, s.held);
    }
}

TEST_F(DelegateProperties, IdleTimeTakesTheUserOfflineAndBack)
{
    HIDSystemSetIdleTime(3LL << 30);  // 3 units, 3000 ms
    delegate.formsSetOffline(1500);
    delegate.formsSetOffline(1500);  // the same value keeps the timer
    RunMainLoopFor(1300);
    EXPECT_EQ(core.Take(), Lines{"33:1"});
    EXPECT_TRUE(delegate.state.autoOffline);
    HIDSystemSetIdleTime(std::nullopt);  // unknown: the user counts as active
    delegate.offlineTimerTimeout();
    EXPECT_EQ(core.Take(), Lines{"33:0"});
    delegate.formsSetOffline(300);
    EXPECT_EQ(delegate.state.offlineAfter, 1000) << "raised to a second";
    delegate.formsSetOffline(0);
    EXPECT_EQ(PhoneIosDelegate::SystemIdleTime(), -1);
}

TEST_F(DelegateProperties, TonesAreFoundByTheirCatalogueTitle)
{
    static const char catalogue[] = "<tunes><tune tag='7' title='Bell &amp; Co'/><tune tag='77' title='Gong'/></tunes>";
    ios_tunes_xml = catalogue;
    char title[PhoneIosDelegate::toneTitleSize];
    EXPECT_STREQ(PhoneIosDelegate::tone_title_from_ident("7", catalogue, title), "Bell & Co");
    EXPECT_STREQ(PhoneIosDelegate::tone_title_from_ident("77", catalogue, title), "Gong");
    EXPECT_EQ(PhoneIosDelegate::tone_title_from_ident("8", catalogue, title), nullptr);

    std::string longTitle(400, 'a');
    std::string longCatalogue = "<tune tag='1' title='" + longTitle + "'/>";
    ASSERT_NE(PhoneIosDelegate::tone_title_from_ident("1", longCatalogue.c_str(), title), nullptr);
    EXPECT_EQ(strlen(title), PhoneIosDelegate::toneTitleSize - 1) << "a long title is cut";

    Touch(folder / "Resources" / "Ringtones" / "a.mak");
    Touch(folder / "Resources" / "Ringtones" / "Gong.caf");
    EXPECT_EQ(PhoneIosDelegate::tone_path_from_ident("77", false), "Ringtones/Gong.caf");
    EXPECT_EQ(PhoneIosDelegate::tone_path_from_ident("8", false), "Ringtones/Gong.caf") << "no .mak in step 4";
    EXPECT_EQ(PhoneIosDelegate::tone_path_from_ident(nullptr, false), "silent_ringtone.mp3");
    Touch(folder / "Documents" / "Ringtones" / "Bell & Co.wav");
    EXPECT_EQ(PhoneIosDelegate::tone_path_from_ident("7", false), (folder / "Documents" / "Ringtones" / "Bell & Co.wav").string());
    EXPECT_EQ(PhoneIosDelegate::tone_path_from_ident("8", false), (folder / "Documents" / "Ringtones" / "Bell & Co.wav").string());
    std::filesystem::remove(folder / "Resources" / "Ringtones" / "Gong.caf");
    std::filesystem::remove(folder / "Documents" / "Ringtones" / "Bell & Co.wav");
    EXPECT_EQ(PhoneIosDelegate::tone_path_from_ident("77", false), "Ringtones/a.mak") << "step 5 takes the first";
}

TEST_F(DelegateProperties, AutostartSetsTheLoginItem)
{
    delegate.formsSetAutostart(true);
    EXPECT_TRUE(LauncherLoginItemEnabled("org.hublio.plugin.launcher"));
    delegate.formsSetAutostart(false);
    EXPECT_FALSE(LauncherLoginItemEnabled("org.hublio.plugin.launcher"));
}

// The answers nothing in the core asks for yet: contacts results and colours.
TEST_F(DelegateProperties, ContactsResultsAndColours)
{
    delegate.forms_event_contacts_search_result(15, "r1");
    delegate.forms_event_contacts_search_result(13, "r2");
    delegate.forms_event_contacts_search_result(38, "r3");  // no other event carries this answer
    EXPECT_EQ(core.Take(), (Lines{R"(15:r1,{"mt":"LookupResult"})", R"(13:r2,{"mt":"SearchResult"})",
                                  R"(13:r3,{"mt":"SearchResult"})"}));
    PhoneIosDelegate::DeviceColor c = PhoneIosDelegate::colorRGB(0x33ff00);
    EXPECT_DOUBLE_EQ(c.red, 0.2);
    EXPECT_DOUBLE_EQ(c.green, 1.0);
    EXPECT_DOUBLE_EQ(c.blue, 0.0);
    EXPECT_DOUBLE_EQ(c.alpha, 1.0);
    EXPECT_DOUBLE_EQ(PhoneIosDelegate::colorRGB(0x7f000080).blue, 128 / 255.0) << "bits above 23 are not a colour";
}
