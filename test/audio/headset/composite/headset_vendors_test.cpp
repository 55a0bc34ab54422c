// The program's composite with the Jabra, Plantronics and Yealink libraries of the test bundle
// loaded at once: the vendor asked first that lists a device answers for it, and the buttons of
// several vendors reach the user in one pass.
#include <gtest/gtest.h>

#include <cstdlib>

#include "audio/headset/composite/headset_provider_composite.h"
#include "audio/headset/hook_keys.h"
#include "audio/headset/jabra/jabra_headset_provider.h"
#include "audio/headset/plantronics/plantronics_sdk.h"
#include "audio/headset/yealink/yealink_headset_provider.h"
#include "test/audio/headset/fakes/fake_jabra.h"
#include "test/audio/headset/fakes/fake_plantronics.h"
#include "test/audio/headset/fakes/fake_yealink.h"
#include "test/audio/headset/headset_user.h"

namespace {

constexpr const char* kName = "Office Headset";
constexpr u16 kPlantronics = 0x047F;

class HeadsetVendorsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("HUBLIO_BUNDLE_RESOURCES", FakeHeadsetBundleDir(), 1);
        ASSERT_TRUE(jabra.Reset && plantronics.Reset && yealink.Reset) << "fake libraries in " << FakeHeadsetBundleDir();
        jabra.Reset();
        plantronics.Reset();
        yealink.Reset();
        jabra.Attach(1, 0x0100, kName);
        plantronics.Attach("usb:1-2", kName, 0x0200, kPlantronics, true);
        plantronics.SetActive("usb:1-2", kName);
        yealink.Attach(3, 0x0300, kName);
        headsets.Initialize(&user);
        const char* names[] = {"Jabra", "Plantronics", "Yealink"};
        u16 vendors[] = {JabraHeadsetProvider::vendorId, kPlantronics, YealinkHeadsetProvider::vendorId};
        u16 products[] = {1, 2, 3};
        headsets.UsbDevicesChanged(3, names, vendors, products);
        Pump();
    }
    void TearDown() override
    {
        headsets.Close();
        EXPECT_EQ(user.closed, std::vector<IHeadsetProvider*>{&headsets});
        unsetenv("HUBLIO_BUNDLE_RESOURCES");
    }
    void Pump()
    {
        jabra.Idle();
        plantronics.Idle();
        yealink.Idle();
        headsets.ProcessEvents();
    }

    FakeJabraControl jabra;
    FakePlantronicsControl plantronics;
    FakeYealinkControl yealink;
    RecordingHeadsetUser user;
    HeadsetProvider headsets;
};

TEST_F(HeadsetVendorsTest, TheFirstVendorInOrderThatListsTheDeviceAnswers)
{
    u16 product = 0;
    EXPECT_EQ(headsets.GetHeadsetIds(kName, &product), JabraHeadsetProvider::vendorId);
    EXPECT_EQ(product, 0x0100);
    jabra.Remove(1, true);
    Pump();
    EXPECT_EQ(headsets.GetHeadsetIds(kName, &product), kPlantronics) << "Plantronics before EPOS and Yealink";
    EXPECT_EQ(product, 0x0200);
    plantronics.Remove("usb:1-2", true);
    Pump();
    EXPECT_EQ(headsets.GetHeadsetIds(kName, &product), YealinkHeadsetProvider::vendorId);
    EXPECT_EQ(product, 0x0300);
}

TEST_F(HeadsetVendorsTest, ButtonsOfSeveralVendorsReachTheUserInOnePass)
{
    headsets.StartHookDevice(kName);
    headsets.SendHookKey(kName, KEY_INCALL, 1, "100", "Ann");
    plantronics.Event("usb:1-2", SPOKES_NO_STATE, SPOKES_ACCEPT_CALL, 1, 1, false);
    yealink.CallAction(3, 0, ACALL_ACTION_MUTE, 1);
    Pump();
    EXPECT_EQ(user.keys, (std::vector<std::pair<std::string, u8>>{{kName, KEY_OFFHOOK}, {kName, KEY_MIC}}))
        << "in the composite's order";
    char state[32] = {};
    plantronics.Call(1, state, sizeof(state));
    EXPECT_STREQ(state, "ringing");
}

}  // namespace
