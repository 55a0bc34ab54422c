#pragma once
// A Jabra provider over the fake Jabra library of the test bundle, with a recording user; the
// test thread is the core thread.
#include <string>
#include <vector>

#include "audio/headset/hook_keys.h"
#include "audio/headset/jabra/jabra_headset_provider.h"
#include "test/audio/headset/fakes/fake_jabra.h"
#include "test/audio/headset/headset_provider_fixture.h"

class JabraTest : public HeadsetProviderTest<FakeJabraControl, JabraHeadsetProvider> {
protected:
    void Usb(u16 vendor) { HeadsetProviderTest::Usb(vendor, 0x1234); }
    void Load()
    {
        Usb(JabraHeadsetProvider::vendorId);
        ASSERT_TRUE(fake.Initialized());
        Pump();
    }
    Lines Calls() { return RecordedCalls(); }
    FakeJabraDevice Device(u16 id)
    {
        FakeJabraDevice d = {};
        EXPECT_TRUE(fake.Device(id, &d)) << "device " << id;
        return d;
    }
};
