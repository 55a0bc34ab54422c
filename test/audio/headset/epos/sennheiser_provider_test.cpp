// The EPOS/Sennheiser provider against scripted service messages: the port from the service's data
// file, the registration, the messages as they arrive in chunks, the calls, the headsets, the close.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "audio/headset/epos/sennheiser_headset_provider.h"
#include "audio/headset/hook_keys.h"
#include "platform/documents/documents_dir.h"
#include "test/audio/headset/headset_user.h"

namespace {

using Keys = std::vector<std::pair<std::string, u8>>;
using Lines = std::vector<std::string>;

class SennheiserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = std::filesystem::temp_directory_path() / ("epos-" + std::to_string(getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        setenv("HUBLIO_SYSTEM_ROOT", root.c_str(), 1);
        SetDocumentsDirectory(root.c_str());
        provider.Initialize(&user);
    }
    void TearDown() override
    {
        SetDocumentsDirectory(nullptr);
        unsetenv("HUBLIO_SYSTEM_ROOT");
        std::filesystem::remove_all(root);
    }
    void DataFile(const std::string& vendor, const std::string& text)
    {
        std::filesystem::path dir = root / "Library/Application Support" / vendor / "SenncomSDK";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "secomSFSDK.dat") << text;
    }
    void Usb(u16 vendor)
    {
        const char* name = "EPOS IMPACT 1060";
        u16 product = 0xA012;
        provider.UsbDevicesChanged(1, &name, &vendor, &product);
    }
    // A message of the service: the root element type with child elements.
    static std::string Message(const std::string& type, const std::vector<std::pair<std::string, std::string>>& fields = {})
    {
        std::string m = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><" + type + ">";
        for (const auto& f : fields) m += "<" + f.first + ">" + f.second + "</" + f.first + ">";
        return m + "</" + type + ">";
    }
    void Receive(const std::string& bytes) { provider.TcpSocketRecvResult(bytes.data(), bytes.size()); }
    void Receive(const std::string& type, const std::vector<std::pair<std::string, std::string>>& fields)
    {
        Receive(Message(type, fields));
    }
    // What the provider sent since the last call, as "Type Field=value ...".
    Lines Sent()
    {
        Lines out;
        static const std::regex element("<([A-Za-z]+)>([^<]*)</");
        for (const std::string& m : user.sent) {
            size_t open = m.find('<', m.find("?>"));
            std::string type = m.substr(open + 1, m.find_first_of(" >", open) - open - 1);
            std::string line = type;
            for (std::sregex_iterator i(m.begin(), m.end(), element), e; i != e; ++i)
                line += " " + (*i)[1].str() + "=" + (*i)[2].str();
            out.push_back(line);
        }
        user.sent.clear();
        return out;
    }
    void LogIn()
    {
        Usb(SennheiserHeadsetProvider::vendorId);
        Receive(Message("EvtSocketConnected"));
        Receive("AckEstablishConnection", {{"SFID", "7"}, {"ReturnCode", "0"}});
        Receive(Message("AckSFLoggedIn"));
        ASSERT_EQ(provider.State(), SennheiserHeadsetProvider::LOGGED_IN);
        Sent();
    }
    void AddHeadset()
    {
        Receive("EvtHeadsetConnected", {{"HeadsetPath", "USB\\VID_1395&amp;PID_A012\\1"}, {"HeadsetName", "EPOS IMPACT 1060"}});
    }

    std::filesystem::path root;
    RecordingHeadsetUser user;
    SennheiserHeadsetProvider provider;
};

TEST_F(SennheiserTest, ThePortComesFromTheServicesDataFile)
{
    struct Case {
        const char* what;
        const char* vendor;
        const char* text;
        u16 port;
    };
    const Case cases[] = {
        {"EPOS file", "EPOS", "<Settings><PortNumber>8123</PortNumber></Settings>", 8123},
        {"Sennheiser file", "Sennheiser", "<PortNumber>9001</PortNumber>", 9001},
        {"no tag", "EPOS", "<Settings></Settings>", 8001},
        {"no file", nullptr, nullptr, 8001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(root / "Library");
        if (c.vendor) DataFile(c.vendor, c.text);
        RecordingHeadsetUser u;
        SennheiserHeadsetProvider p;
        p.Initialize(&u);
        const char* name = "Other";
        u16 vendor = 0x0B0E, product = 1;
        p.UsbDevicesChanged(1, &name, &vendor, &product);
        EXPECT_EQ(u.connects, 0) << "idle until its vendor's device is there";
        vendor = SennheiserHeadsetProvider::vendorId;
        p.UsbDevicesChanged(1, &name, &vendor, &product);
        EXPECT_EQ(u.connects, 1);
        EXPECT_EQ(u.port, c.port);
        const byte mapped[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 127, 0, 0, 1};
        EXPECT_EQ(memcmp(u.connectAddress.bytes, mapped, 16), 0);
        p.UsbDevicesChanged(1, &name, &vendor, &product);
        EXPECT_EQ(u.connects, 1);
    }
}

TEST_F(SennheiserTest, RegistersAsASoftphone)
{
    Usb(SennheiserHeadsetProvider::vendorId);
    Receive(Message("EvtSocketConnected"));
    ASSERT_EQ(user.sent.size(), 1u);
    EXPECT_EQ(user.sent[0],
              "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><ReqEstablishConnection "
              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
              "<ReqID>1</ReqID><SFName>velmora Dravetti</SFName><SFIconImage>notification.ico</SFIconImage>"
              "<MuteSupport>Yes</MuteSupport><RedialSupport>Yes</RedialSupport><OffHookSupport>Yes</OffHookSupport>"
              "<HoldSupport>Yes</HoldSupport></ReqEstablishConnection>");
    user.sent.clear();
    Receive("AckEstablishConnection", {{"SFID", "1234567890123"}, {"ReturnCode", "0"}});
    Receive(Message("AckSFLoggedIn"));
    EXPECT_EQ(Sent(), (Lines{"ReqSFLoggedIn SFID=123456789 ReqID=2",
                             "ReqEnableLogging ReqID=3 SFID=123456789 LogFileName=" + root.string() + "/sennheiser.txt"}))
        << "the SFID cut to its field";
}

TEST_F(SennheiserTest, AFailedRegistrationStaysAsked)
{
    Usb(SennheiserHeadsetProvider::vendorId);
    Receive(Message("EvtSocketConnected"));
    Sent();
    Receive("AckEstablishConnection", {{"SFID", "7"}, {"ReturnCode", "12"}});
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(provider.State(), SennheiserHeadsetProvider::REGISTERING);
}

TEST_F(SennheiserTest, MessagesAreHandledAsTheyComplete)
{
    LogIn();
    AddHeadset();
    std::string both = Message("EvtMuteSoftphone", {{"HeadsetPath", "PID_A012"}}) +
                       Message("EvtUnmuteSoftphone", {{"HeadsetPath", "PID_A012"}});
    Receive(both);
    EXPECT_EQ(user.keys, (Keys{{"EPOS IMPACT 1060", KEY_MIC}, {"EPOS IMPACT 1060", KEY_MIC}}));
    user.keys.clear();
    std::string split = Message("EvtOffHook", {{"HeadsetPath", "PID_A012"}, {"IDForResponse", "41"}});
    Receive(split.substr(0, 30));
    EXPECT_TRUE(user.keys.empty());
    Receive(split.substr(30));
    EXPECT_EQ(user.keys, (Keys{{"EPOS IMPACT 1060", KEY_OFFHOOK}}));
    EXPECT_EQ(Sent().back(), "RespOffHook SFID=7 IDForResponse=41 ReturnCode=RC_SUCCESS");
    user.keys.clear();
    Receive(Message("EvtMuteSoftphone", {{"HeadsetPath", "PID_A012"}}));
    Receive(Message("EvtMuteSoftphone", {{"HeadsetPath", "PID_A012"}}));
    EXPECT_EQ(user.keys, (Keys{{"EPOS IMPACT 1060", KEY_MIC}})) << "muting twice reports once";
}

TEST_F(SennheiserTest, AnOverrunDiscardsWhatWasBuffered)
{
    LogIn();
    AddHeadset();
    Receive(std::string(3000, ' ') + "<Unfinished>");
    Receive(std::string(2000, 'x'));  // would reach 4096
    Receive(std::string(5000, 'y'));  // alone beyond the buffer
    Receive(Message("EvtOffHook", {{"HeadsetPath", "PID_A012"}}));
    EXPECT_EQ(user.keys, (Keys{{"EPOS IMPACT 1060", KEY_OFFHOOK}}));
}

TEST_F(SennheiserTest, ACallRingingBeforeTheLoginIsAnnouncedWithIt)
{
    Usb(SennheiserHeadsetProvider::vendorId);
    Receive(Message("EvtSocketConnected"));
    Receive("AckEstablishConnection", {{"SFID", "7"}});
    Sent();
    provider.SendHookKey("", KEY_INCALL, 3, "100", "Ann & Bob <x>");
    EXPECT_TRUE(Sent().empty());
    Receive(Message("AckSFLoggedIn"));
    Lines sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], "ReqIncomingCall SFID=7 ReqID=4 CallID=0 CallerName=Ann &amp; Bob &lt;x&gt;");
}

TEST_F(SennheiserTest, TheCallsReachTheService)
{
    LogIn();
    provider.SendHookKey("", KEY_OFFHOOK, 3, "100", "");
    provider.SendHookKey("", KEY_HOLD, 3, nullptr, nullptr);
    provider.SendHookKey("", KEY_RETRIEVE, 3, nullptr, nullptr);
    provider.SendHookKey("", KEY_ONHOOK, 3, nullptr, nullptr);
    provider.SendHookKey("", KEY_ONHOOK, 3, nullptr, nullptr);
    EXPECT_EQ(Sent(), (Lines{"ReqOutgoingCall SFID=7 ReqID=4 CallID=0 CallerName=Unknown",
                             "ReqCallHeld SFID=7 ReqID=5 CallID=0", "ReqHeldCallResumed SFID=7 ReqID=6 CallID=0",
                             "ReqCallEnded ReqID=7 SFID=7 CallID=0"}))
        << "the second on hook finds no call";
}

TEST_F(SennheiserTest, HoldDuringAThreePartyConferenceIsIgnored)
{
    LogIn();
    AddHeadset();
    provider.SendHookKey("", KEY_OFFHOOK, 1, nullptr, nullptr);
    provider.SendHookKey("", KEY_OFFHOOK, 2, nullptr, nullptr);
    Receive(Message("EvtCallOnHold", {{"HeadsetPath", "PID_A012"}, {"CallID", "0"}}));
    EXPECT_TRUE(user.keys.empty());
    Receive(Message("EvtCallEnded", {{"HeadsetPath", "PID_A012"}, {"CallID", "1"}}));
    Receive(Message("EvtCallOnHold", {{"HeadsetPath", "PID_A012"}, {"CallID", "0"}}));
    EXPECT_EQ(user.keys, (Keys{{"EPOS IMPACT 1060", KEY_DISC}, {"EPOS IMPACT 1060", KEY_EHS_FLASH}}));
}

TEST_F(SennheiserTest, AHeadsetPathGivesItsIdsOnce)
{
    LogIn();
    AddHeadset();
    AddHeadset();
    u16 product = 0;
    EXPECT_EQ(provider.GetHeadsetIds("EPOS IMPACT 1060 input", &product), 0x1395);
    EXPECT_EQ(product, 0xA012);
    Receive(Message("EvtHeadsetDisconnected", {{"HeadsetPath", "USB\\VID_1395&amp;PID_A012\\1"}}));
    product = 0xBEEF;
    EXPECT_EQ(provider.GetHeadsetIds("EPOS IMPACT 1060 input", &product), 0);
    EXPECT_EQ(product, 0xBEEF);
}

TEST_F(SennheiserTest, TheCloseLogsOutAndWaitsForTheService)
{
    LogIn();
    AddHeadset();
    provider.StartHookDevice("EPOS IMPACT 1060");
    provider.Mute(true);
    Sent();
    provider.Close();
    EXPECT_EQ(Sent(), (Lines{"ReqActiveDeviceChanged ReqID=7 SFID=7 HSSTATUS=0 HeadsetPath=PID_A012",
                             "ReqUnmuteHeadset SFID=7 ReqID=8", "ReqDisableLogging ReqID=9 SFID=7",
                             "ReqSFLoggedOut SFID=7 ReqID=10"}));
    Receive(Message("AckSFLoggedOut"));
    EXPECT_EQ(Sent(), Lines{"ReqTerminateConnection ReqID=11 SFID=7"});
    Receive(Message("AckTerminateConnection"));
    EXPECT_EQ(user.shutdowns, 1);
    EXPECT_TRUE(user.closed.empty());
    provider.TcpSocketShutdown();
    EXPECT_EQ(user.closed, std::vector<IHeadsetProvider*>{&provider});
}

TEST_F(SennheiserTest, RequestIdsWrapToOne)
{
    LogIn();
    AddHeadset();
    provider.StartHookDevice("EPOS IMPACT 1060");
    ASSERT_EQ(Sent().back(), "ReqUnmuteHeadset SFID=7 ReqID=5");
    for (int i = 0; i < 65535 - 5 - 1; i++) {  // up to ReqID 65534, muted
        provider.Mute(i % 2 == 0);
        if (user.sent.size() > 1000) user.sent.clear();
    }
    user.sent.clear();
    provider.Mute(false);
    provider.Mute(true);
    EXPECT_EQ(Sent(), (Lines{"ReqUnmuteHeadset SFID=7 ReqID=65535", "ReqMuteHeadset SFID=7 ReqID=1"}));
}

}  // namespace
