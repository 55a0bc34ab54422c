#pragma once
// A Jabra provider over the fake Jabra library of the test bundle, with a recording user; the
// test thread is the core thread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "audio/headset/hook_keys.h"
#include "audio/headset/jabra/jabra_headset_provider.h"
#include "test/audio/headset/fakes/fake_jabra.h"
#include "test/audio/headset/headset_user.h"

class JabraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("HUBLIO_BUNDLE_RESOURCES", FakeHeadsetBundleDir(), 1);
        ASSERT_TRUE(fake.Reset) << "no fake Jabra library in " << FakeHeadsetBundleDir();
        fake.Reset();
        provider.Initialize(&user);
    }
    void TearDown() override
    {
        if (user.closed.empty()) provider.Close();
        EXPECT_EQ(fake.Outstanding(), 0) << "records, texts or lists the SDK handed out and the provider kept";
        unsetenv("HUBLIO_BUNDLE_RESOURCES");
    }
    // A USB list with a device of the given vendor.
    void Usb(u16 vendor)
    {
        const char* name = "USB Audio";
        u16 product = 0x1234;
        provider.UsbDevicesChanged(1, &name, &vendor, &product);
    }
    void Load()
    {
        Usb(JabraHeadsetProvider::vendorId);
        ASSERT_TRUE(fake.Initialized());
        Pump();
    }
    // Lets the library's thread run what it was asked, then serves the events on this thread.
    void Pump()
    {
        fake.Idle();
        provider.ProcessEvents();
    }
    std::vector<std::string> Calls()
    {
        std::string text(fake.Calls(nullptr, 0) + 1, '\0');
        fake.Calls(text.data(), text.size());
        std::vector<std::string> lines;
        std::istringstream in(text.c_str());
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    FakeJabraDevice Device(u16 id)
    {
        FakeJabraDevice d = {};
        EXPECT_TRUE(fake.Device(id, &d)) << "device " << id;
        return d;
    }

    FakeJabraControl fake;
    RecordingHeadsetUser user;
    JabraHeadsetProvider provider;
};
