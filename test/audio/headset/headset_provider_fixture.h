#pragma once
// A headset provider over a fake vendor library of the test bundle, with a recording user; the
// test thread is the core thread. Control is the fake library's test control.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "test/audio/headset/fakes/fake_bundle.h"
#include "test/audio/headset/headset_user.h"

template <class Control, class Provider>
class HeadsetProviderTest : public ::testing::Test {
protected:
    using Keys = std::vector<std::pair<std::string, u8>>;
    using Lines = std::vector<std::string>;

    void SetUp() override
    {
        setenv("HUBLIO_BUNDLE_RESOURCES", FakeHeadsetBundleDir(), 1);
        ASSERT_TRUE(fake.Reset) << "no fake vendor library in " << FakeHeadsetBundleDir();
        fake.Reset();
        provider.Initialize(&user);
    }
    void TearDown() override
    {
        if (user.closed.empty()) provider.Close();
        EXPECT_EQ(fake.Outstanding(), 0) << "records, texts or lists the SDK handed out and the provider kept";
        unsetenv("HUBLIO_BUNDLE_RESOURCES");
    }
    // A USB list with one device of the given vendor.
    void Usb(u16 vendor, u16 product = 1)
    {
        const char* name = "USB Audio";
        provider.UsbDevicesChanged(1, &name, &vendor, &product);
    }
    // Lets the library's thread run what it was asked, then serves the events on this thread.
    void Pump()
    {
        fake.Idle();
        provider.ProcessEvents();
    }
    // The library calls recorded since they were last cleared, a line each.
    Lines RecordedCalls()
    {
        std::string text(fake.Calls(nullptr, 0) + 1, '\0');
        fake.Calls(text.data(), text.size());
        Lines lines;
        std::istringstream in(text.c_str());
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    Keys TakeKeys()
    {
        Keys k = std::move(user.keys);
        user.keys.clear();
        return k;
    }

    Control fake;
    RecordingHeadsetUser user;
    Provider provider;
};
