// Links, call intents and dialling: which links open, what the core is asked to dial, and what
// goes to the mobile network as a "tel:" URL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/ios/app/phone_ios_delegate.h"
#include "platform/application/application_testing.h"
#include "platform/documents/documents_dir.h"
#include "platform/main_queue/main_queue.h"
#include "platform/reachability/reachability_testing.h"
#include "platform/workspace/workspace_testing.h"
#include "test/client/ios/app/core_reader.h"

namespace {

using Lines = std::vector<std::string>;

class DelegateDialing : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformAppReset();
        PlatformMainQueueDrain();
        ReachabilityReset();
        WorkspaceTakeOpenedURLs();
        delegate.ApplicationWillFinishLaunching();
        PlatformApp()->SetDelegate(&delegate);
        delegate.state.dial_location_parts = ParseDialLocation("cc 49 ac 30 ntp 0 itp 00 pbx 030123");
        core.Take();
    }
    void TearDown() override
    {
        PlatformMainQueueDrain();
        ReachabilityReset();
        PlatformAppReset();
    }
    // What reached the core (after the main queue ran) and the URLs opened.
    Lines Outcome()
    {
        PlatformMainQueueDrain();
        Lines out = core.Take();
        for (const std::string& url : WorkspaceTakeOpenedURLs()) out.push_back("open " + url);
        return out;
    }

    PhoneIosDelegate delegate{PlatformApp()};
    CoreReader core;
};

}  // namespace

TEST_F(DelegateDialing, LinksOpenByScheme)
{
    delegate.state.uiStarted = true;
    struct Case {
        const char* url;
        std::string source;
        bool opened;
        Lines outcome;
    };
    const Case cases[] = {
        {"tel:030%2012345", "", true, {"1:PHONE/DIAL-NUMBER=+493012345\n\n0"}},
        {"hubliotel:4711", "", true, {"1:PHONE/DIAL-NUMBER=4711\n\n0"}},
        {"tel:112", "", false, {}},
        {"tel:030%2012345", BundleIdentifier(), false, {}},
        {"tel:%zz", "", false, {}},
        {"tel:%FF", "", false, {}},     // not UTF-8
        {"tel:%C0%B1", "", false, {}},  // an overlong "1"
        {"SIP:bob%40example.org", "", true, {"1:PHONE/DIAL-SIP=bob@example.org\n\n0"}},
        {"im:alice", "", true, {"1:PHONE/START-CHAT=alice"}},
        {"hublio:call+me%21", "", true, {"38:call me!"}},
        {"https://config.hublio.org/hublio/abc%20d", "", true, {"38:abc%20d"}},
        {"https://other.example/hublio/abc", "", false, {}},
        {"hublio-start:", "", true, {}},
        {"ftp:x", "", false, {}},
        {"no-scheme", "", false, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(delegate.openURL(std::string(c.url), c.source), c.opened) << c.url;
        EXPECT_EQ(Outcome(), c.outcome) << c.url;
    }
    EXPECT_TRUE(delegate.openURL(std::nullopt, ""));
}

// A transfer goes to the core as a transfer, also when the normalised number takes the way
// through the C bridge; a dial after it is a dial again.
TEST_F(DelegateDialing, TransfersKeepTheirKindThroughTheBridge)
{
    delegate.transferToContact_("030 999");
    EXPECT_EQ(Outcome(), Lines{"1:PHONE/TRANSFER-TO-NUMBER=+4930999"});
    delegate.transferToContact_("4711");
    EXPECT_EQ(Outcome(), Lines{"1:PHONE/TRANSFER-TO-NUMBER=4711"});
    delegate.dialContact_("030 999");
    EXPECT_EQ(Outcome(), Lines{"1:PHONE/DIAL-NUMBER=+4930999\n\n0"});
}

// Before the user-interface start a command link is kept (the start hands it on); a later one
// replaces it.
TEST_F(DelegateDialing, CommandLinksWaitForTheStart)
{
    EXPECT_TRUE(delegate.openURL(std::string("hublio:first"), ""));
    EXPECT_TRUE(delegate.openURL(std::string("hublio:call+me%21"), ""));
    EXPECT_EQ(Outcome(), Lines{});
    EXPECT_EQ(delegate.state.commands, ShellText(u"call me!"));
}

TEST_F(DelegateDialing, NumbersGoToTheTelephoneSystemOrTheMobileNetwork)
{
    struct Case {
        int gsmUse, callMethod;
        bool registered;
        NetworkStatus network;
        const char* number;
        Lines outcome;
    };
    const NetworkStatus wifi = NetworkStatus::ReachableViaWiFi, none = NetworkStatus::NotReachable;
    const Case cases[] = {
        {0, 0, true, wifi, "112", {"open tel:112"}},
        {0, 0, false, none, "030 999", {"1:PHONE/DIAL-NUMBER=+4930999\n\n0"}},
        {3, 0, true, wifi, "030 999", {"open tel:030 999"}},
        {3, 1, true, wifi, "030 999", {"1:PHONE/DIAL-NUMBER=+4930999\n\n0"}},
        {2, 0, true, wifi, "123", {"1:PHONE/DIAL-NUMBER=123\n\n0"}},  // not longer than an internal number
        {2, 0, true, wifi, "030 999", {"open tel:030 999"}},
        {2, 0, true, wifi, "030 1234", {"1:PHONE/DIAL-NUMBER=+49301234\n\n0"}},  // the system's own
        {4, 0, true, none, "030 999", {"open tel:030 999"}},
        {4, 0, true, wifi, "030 999", {"1:PHONE/DIAL-NUMBER=+4930999\n\n0"}},
        {1, 0, false, wifi, "030 999", {"open tel:030 999"}},
    };
    for (const Case& c : cases) {
        delegate.state.gsm_use = c.gsmUse;
        delegate.state.gsm_call_method = c.callMethod;
        delegate.state.registrationStateUp = c.registered;
        ReachabilitySetStatus(c.network);
        delegate.dialContact_(c.number);
        EXPECT_EQ(Outcome(), c.outcome) << "case " << &c - cases;
        delegate.dialGSMTimeout();
    }
}

TEST_F(DelegateDialing, TelLinksWaitWhileTheMobileNetworkDials)
{
    delegate.dialDirectGSM("0301");
    EXPECT_FALSE(delegate.openURL(std::string("tel:0301"), ""));
    delegate.dialGSMTimeout();
    EXPECT_TRUE(delegate.shouldOpenURL(std::string("tel:0301"), ""));
}

TEST_F(DelegateDialing, MobilityMessagesAndCallThroughOrBack)
{
    delegate.state.mobility_device_id = u"dev1";
    delegate.state.mobility_phone_number = u"+4917";
    struct Case {
        int callMethod;
        bool registered;
        Lines outcome;
    };
    const Case cases[] = {
        {2, true, {"1:PHONE/PBX-VELMORA-DATA-MOBILITY=<callback num=\"200\" hw=\"dev1\"/>"}},
        {2, false, {"open tel:+4917,200"}},
        {1, true, {"1:PHONE/PBX-VELMORA-DATA-MOBILITY=<callthru num=\"200\" hw=\"dev1\"/>", "open tel:+4917"}},
        {1, false, {"open tel:+4917,200"}},
        {0, true, {"open tel:0301"}},
    };
    for (const Case& c : cases) {
        delegate.state.gsm_call_method = c.callMethod;
        delegate.state.registrationStateUp = c.registered;
        delegate.dialGSM("0301", "200");
        EXPECT_EQ(Outcome(), c.outcome) << "case " << &c - cases;
        if (delegate.state.dialingGSM) {
            delegate.dialGSM("0301", "200");
            EXPECT_TRUE(Outcome().empty()) << "nothing while a mobile dial is pending";
        }
        delegate.dialGSMTimeout();
    }
    EXPECT_EQ(PlatformAppTakeAlerts().size(), 1u) << "the call-back toast";

    delegate.state.gsm_use = 3;
    delegate.registrationState(1);
    delegate.state.gsm_use = 4;
    ReachabilitySetStatus(NetworkStatus::ReachableViaWiFi);
    delegate.updateNoMediaCall();
    delegate.registrationState(0);
    EXPECT_EQ(Outcome(), (Lines{"1:PHONE/PBX-VELMORA-DATA-MOBILITY=<no-media-call on=\"true\"/>",
                                "1:PHONE/PBX-VELMORA-DATA-MOBILITY=<no-media-call on=\"false\"/>"}));
}

TEST_F(DelegateDialing, StartCallIntentsDialTheContact)
{
    UserActivity call;
    call.intentClassName = "INStartCallIntent";
    call.personHandleType = personHandleTypePhoneNumber;
    call.personHandleValue = "+49 30 1\xc3\xa4";
    call.personDisplayName = "Alice";
    call.callCapability = callCapabilityAudio;
    EXPECT_TRUE(delegate.continueUserActivity(call));
    call.personHandleType = 1;
    call.callCapability = callCapabilityVideo;
    EXPECT_TRUE(delegate.continueUserActivity(call));
    EXPECT_EQ(Outcome(), (Lines{"1:PHONE/DIAL-NUMBER=+49 30 1\nAlice\n2", "1:PHONE/DIAL-SIP=+49 30 1\nAlice\n1"}));

    // A video start for a call the provider already has ends that call instead.
    delegate.state.cxCalls.push_back(std::make_shared<CxCall>(ShellUuid{}, std::nullopt, u"+49 30 1", true, true));
    EXPECT_TRUE(delegate.continueUserActivity(call));
    EXPECT_TRUE(Outcome().empty());
    EXPECT_TRUE(delegate.state.cxCalls[0]->released);

    UserActivity web;
    web.activityType = userActivityTypeBrowsingWeb;
    web.webpageURL = "im:bob";
    EXPECT_TRUE(delegate.continueUserActivity(web));
    EXPECT_EQ(Outcome(), Lines{"1:PHONE/START-CHAT=bob"});
}
