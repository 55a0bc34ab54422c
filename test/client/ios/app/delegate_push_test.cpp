// Push payloads enciphered as the push server does it (RC4 under the salt, ':' and the user's
// push password) and read by the delegate: badges, notifications shown and withdrawn, calls
// announced to the call provider, malformed payloads refused with a log line; the configuration
// file's readers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "client/ios/app/phone_ios_delegate.h"
#include "client/ios/shell/cx_uuid.h"
#include "client/ios/shell/push_payload.h"
#include "client/ios/shell/rc4_cipher.h"
#include "platform/application/application_testing.h"
#include "platform/call_kit/call_kit_testing.h"
#include "platform/documents/documents_dir.h"
#include "platform/dock_tile/dock_tile_testing.h"
#include "platform/log/platform_log.h"
#include "platform/main_queue/main_queue.h"
#include "platform/user_notifications/user_notifications_testing.h"

namespace {

using Lines = std::vector<std::string>;

const char* const config = R"({"pushPassword":"0a0b0c","noPushAutostart":{"value":false},)"
                           R"("localStorage":{"ringerSelectedRingtones":"{\"ringtones\":[{\"ringtone\":\"7\"}]}"},)"
                           R"("addressBookInaccessibleWarned":true,"other":[1,{"x":"y"}]})";

// The outer payload text: the inner text enciphered under salt, ':' and the password bytes.
std::string Payload(const std::string& type, const std::string& inner, const std::string& salt = "s4lt",
                    const std::vector<uint8_t>& password = {0x0a, 0x0b, 0x0c}, const char* badge = nullptr)
{
    std::vector<uint8_t> key(salt.begin(), salt.end());
    key.push_back(':');
    key.insert(key.end(), password.begin(), password.end());
    RC4Cipher rc4;
    rc4.Init(3, key.data(), (int)key.size(), true);
    std::vector<uint8_t> out(inner.size());
    rc4.Crypt((const uint8_t*)inner.data(), out.data(), (int)out.size());
    std::string hex;
    for (uint8_t b : out) hex += ShellFormat("%02X", b);
    std::string text = "{\"type\":\"" + type + "\",\"salt\":\"" + salt + "\",\"data\":\"" + hex + "\"";
    if (badge) text += std::string(",\"badge\":") + badge;
    return text + "}";
}

NotificationUserInfo Push(const std::string& payload)
{
    return {{"payloadData", payload}};
}

class DelegatePush : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("push-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "Documents");
        SetDocumentsDirectory((folder / "Documents").c_str());
        WriteConfig(config);
        PlatformAppReset();
        PlatformMainQueueDrain();
        PlatformNotificationsReset();
        PlatformCxReset();
        DockTileTakeLabels();
        delegate.ApplicationWillFinishLaunching();
        logFrom = PlatformLogNextId();
    }
    void TearDown() override
    {
        PlatformMainQueueDrain();
        PlatformAppReset();
        PlatformCxReset();
        SetDocumentsDirectory(nullptr);
        std::filesystem::remove_all(folder);
    }
    void WriteConfig(const std::string& text) { std::ofstream(folder / "Documents" / "config.json") << text; }
    Lines LogLines(const char* prefix)
    {
        Lines lines;
        for (const PlatformLogMessage& m : PlatformLogRead(logFrom))
            if (m.text.rfind(prefix, 0) == 0) lines.push_back(m.text);
        logFrom = PlatformLogNextId();
        return lines;
    }
    bool Receive(const std::string& payload)
    {
        int completions = 0;
        bool r = delegate.onMessageReceived(Push(payload), [&] { completions++; });
        PlatformMainQueueDrain();
        EXPECT_EQ(completions, 1);
        return r;
    }

    std::filesystem::path folder;
    uint64_t logFrom = 0;
    PhoneIosDelegate delegate{PlatformApp()};
};

}  // namespace

TEST_F(DelegatePush, BadgesAndNotifications)
{
    EXPECT_FALSE(Receive(R"({"type":"badge","badge":5})"));
    EXPECT_FALSE(Receive(R"({"type":"badge","badge":0})"));
    EXPECT_EQ(DockTileTakeLabels(), (Lines{"5", "0", "none"}));

    struct Case {
        std::string inner;
        std::string record;
    };
    const Case cases[] = {
        {R"({"ref":"c1","type":"PhoneCall","title":"Alice","text":"calls","acceptTitle":"Accept","rejectTitle":"No","soundUrl":"*"})",
         "add c1 [call] '' 'calls' sound=default images=0 callRef=c1"},
        {R"({"ref":"xyz","type":"AppNotify","buttonTitle":"Open","link":"https://h/x"})",
         "add xyz [conn] '' ' ' sound= images=0 callRef=xyz msgLink=https://h/x"},
        {R"({"ref":"","type":"AppNotify","buttonTitle":"Call back"})", "add  [missed] '' ' ' sound= images=0 callRef="},
        {R"({"ref":"m1","type":"ChatMessage","buttonTitle":"Reply"})", "add m1 [reply] '' ' ' sound= images=0 callRef=m1"},
        {R"({"ref":"d1","type":"decision","acceptTitle":"Yes"})", "add d1 [decision] '' ' ' sound= images=0 callRef=d1"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Receive(Payload("notification", c.inner)));
        EXPECT_EQ(PlatformNotificationsTakeRecords(), Lines{c.record}) << c.inner;
    }
    EXPECT_EQ(delegate.remoteLocalNotifications.size(), 5u);
}

TEST_F(DelegatePush, AnObsoletePayloadWithdrawsByReferencePrefix)
{
    for (const char* ref : {"abc", "abc-1", "xabc"})
        Receive(Payload("notification", std::string(R"({"type":"PhoneCall","ref":")") + ref + "\"}"));
    PlatformNotificationsTakeRecords();
    EXPECT_FALSE(Receive(Payload("obsolete", R"({"ref":"abc"})")));
    Lines records = PlatformNotificationsTakeRecords();
    EXPECT_EQ(records, (Lines{"remove pending abc", "remove delivered abc", "remove pending abc-1",
                              "remove delivered abc-1"}));
    ASSERT_EQ(delegate.remoteLocalNotifications.size(), 1u);
    EXPECT_EQ(delegate.remoteLocalNotifications[0].identifier, "xabc");
}

TEST_F(DelegatePush, CallsAreAnnouncedToTheCallProvider)
{
    struct Case {
        std::string inner;
        std::string handle;
        std::string name;
    };
    const Case cases[] = {
        {R"({"confID":"00112233445566778899aabbccddeeff","e164":"01234567","prefixSubs":"0","dn":"Alice","transCN":"Bob","calledE164":"200"})",
         "2:1234567", "Alice by Bob for 200"},
        {R"({"confID":"00112233445566778899aabbccddee00","e164":"0123","prefixSubs":"0","cn":"Carol","divDN":"Dan"})",
         "2:0123", "Carol via Dan"},
        {R"({"confID":"00112233445566778899aabbccddee11","h323":"eve@example.org"})", "3:eve@example.org",
         "eve@example.org"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Receive(Payload("call", c.inner)));
        Lines records = PlatformCxTakeRecords();
        ASSERT_FALSE(records.empty());
        EXPECT_NE(records.back().find(" " + c.handle + " '" + c.name + "' video=0 dtmf=0 hold=1 group=1 ungroup=0"),
                  std::string::npos)
            << records.back();
    }
    EXPECT_EQ(delegate.state.cxCalls.size(), 3u);
    EXPECT_FALSE(delegate.state.cxCalls[0]->claimed) << "the core has not reported it yet";
    EXPECT_EQ(stringWithUUID(delegate.state.cxCalls[0]->conf_id), "00112233445566778899aabbccddeeff");
}

TEST_F(DelegatePush, MalformedPayloadsAreRefusedWithALogLine)
{
    PlatformCxSetPresent(false);
    std::string good = Payload("notification", R"({"ref":"r","type":"PhoneCall"})");
    struct Case {
        std::string payload;
        const char* line;
    };
    const Case cases[] = {
        {"{\"type\":", "onMessageReceived payload data not json"},
        {R"({"type":"notification","salt":"s"})", "onMessageReceived no type salt data"},
        {Payload("notification", R"({"ref":"r"})", "s4lt", {1, 2, 3}), "onMessageReceived "},  // wrong key
        {good.substr(0, good.size() - 12) + "\"}", "onMessageReceived failed decrypt payload"},  // truncated
        {R"({"type":"notification","salt":"s","data":"zz"})", "onMessageReceived cannot decrypt payload"},
        {Payload("mystery", "{}"), "onMessageReceived unknown type"},
        {Payload("call", R"({"e164":"1"})"), "onMessageReceived no conference ID"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Receive(c.payload)) << c.payload;
        Lines lines = LogLines("onMessageReceived");
        ASSERT_FALSE(lines.empty()) << c.payload;
        EXPECT_EQ(lines[0].rfind(c.line, 0), 0u) << lines[0];
        EXPECT_TRUE(PlatformNotificationsTakeRecords().empty()) << c.payload;
    }
    EXPECT_TRUE(delegate.onMessageReceived({}, nullptr)) << "no payload";
    EXPECT_EQ(LogLines("onMessageReceived no payload data").size(), 1u);
    WriteConfig("{}");
    EXPECT_TRUE(Receive(good));
    EXPECT_EQ(LogLines("onMessageReceived no password").size(), 1u);
}

TEST_F(DelegatePush, AnsweredPushedNotificationsAreDeciphered)
{
    NotificationUserInfo pushed = Push(Payload("notification", R"({"ref":"r7","link":"https://h/l"})"));
    std::optional<NotificationUserInfo> info = PhoneIosDelegate::decryptNotificationPayload(pushed, "0a0b0c");
    ASSERT_TRUE(info);
    EXPECT_EQ(*info, (NotificationUserInfo{{"callRef", "r7"}, {"msgLink", "https://h/l"}}));
    EXPECT_FALSE(PhoneIosDelegate::decryptNotificationPayload(pushed, std::nullopt));
    EXPECT_FALSE(PhoneIosDelegate::decryptNotificationPayload(Push(Payload("call", "{}")), "0a0b0c"));
}

TEST_F(DelegatePush, TheConfigurationFileIsReadAndSurvivesARewrite)
{
    auto check = [&] {
        EXPECT_TRUE(delegate.push_autostart());
        EXPECT_EQ(delegate.push_password(), "0a0b0c");
        EXPECT_EQ(delegate.selected_ringtone(), "7");
        EXPECT_TRUE(delegate.address_book_inaccessible_warned());
    };
    check();
    JsonIo doc;
    ASSERT_TRUE(ReadJsonObject(config, &doc));
    std::u16string rewritten;
    doc.encode(rewritten);
    WriteConfig(ShellTextUtf8(rewritten));
    check();
    JsonIo again;
    ASSERT_TRUE(ReadJsonObject(ShellTextUtf8(rewritten), &again));
    EXPECT_EQ(again.index, doc.index) << "no field lost";

    WriteConfig(R"({"noPushAutostart":{"value":true},"addressBookInaccessibleWarned":"true"})");
    EXPECT_FALSE(delegate.push_autostart());
    EXPECT_FALSE(delegate.address_book_inaccessible_warned()) << "a quoted true is no bare true";
    LogLines("");
    EXPECT_FALSE(delegate.push_password());
    EXPECT_EQ(LogLines("no password"), Lines{"no password"}) << "the file's text stays out of the log";
    std::filesystem::remove(folder / "Documents" / "config.json");
    EXPECT_FALSE(delegate.push_autostart());
}

// A configuration file that is no small regular file gives the defaults at once, with the reason
// in the log: a folder (which once threw out of the program), a FIFO without a writer and a link
// to an endless device (which once held the launch), and a file over the limit.
TEST_F(DelegatePush, AConfigurationFileThatCannotBeReadGivesTheDefaults)
{
    std::filesystem::path path = folder / "Documents" / "config.json";
    struct Case {
        const char* what;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"a folder", [&] { std::filesystem::create_directory(path); }, "a folder"},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "not a regular file: a FIFO, a device or a socket"},
        {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", path); },
         "not a regular file: a FIFO, a device or a socket"},
        {"of 100 MB",
         [&] {
             WriteConfig(config);
             std::filesystem::resize_file(path, 100u << 20);  // sparse: nothing is written
         },
         "larger than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path);
        c.make();
        LogLines("");
        EXPECT_FALSE(delegate.push_autostart());
        EXPECT_EQ(delegate.push_password(), std::nullopt);
        EXPECT_EQ(delegate.selected_ringtone(), std::nullopt);
        EXPECT_FALSE(delegate.address_book_inaccessible_warned());
        Lines said = LogLines("config.json");
        ASSERT_EQ(said.size(), 4u);
        EXPECT_EQ(said[0], std::string("config.json not read (") + c.reason + "): the defaults hold");
    }
    std::filesystem::remove(path);
}

TEST_F(DelegatePush, TheDeviceTokenLineIsBounded)
{
    EXPECT_FALSE(delegate.isPushNotificationOn());
    delegate.registerForRemoteNotification();
    EXPECT_TRUE(delegate.isPushNotificationOn()) << "alerts are allowed";
    std::vector<uint8_t> token(32, 0xab);
    delegate.didRegisterForRemoteNotificationsWithDeviceToken(token);
    EXPECT_EQ(LogLines("didRegister"),
              Lines{"didRegisterForRemoteNotificationsWithDeviceToken: " + std::string(64, 'a').replace(0, 64, [] {
                        std::string s;
                        for (int i = 0; i < 32; i++) s += "ab";
                        return s;
                    }()) + " Badge Sound Alert"});
    delegate.didRegisterForRemoteNotificationsWithDeviceToken(std::vector<uint8_t>(300, 1));
    Lines lines = LogLines("didRegister");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].size(), std::string("didRegisterForRemoteNotificationsWithDeviceToken: ").size() + 254 +
                                   std::string(" Badge Sound Alert").size());
    EXPECT_EQ(delegate.apnToken.size(), 300u);
}
