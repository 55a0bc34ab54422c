#pragma once
// The fixture of tests that run objects on an event loop: a loop of the test's own, and at the
// end the check that the objects finished on it, with no posted call left queued and no
// descriptor left registered.
#include <gtest/gtest.h>

#include "sdk/common/loop/iomux.h"

class LoopTest : public testing::Test {
protected:
    void SetUp() override { mux = IoMux::Create(false, 0, false); }
    void TearDown() override
    {
        ExpectLoopIdle();
        delete mux;
        mux = nullptr;
    }
    // Before the test deletes its objects: deleting one would drop its posts and descriptor.
    void ExpectLoopIdle()
    {
        EXPECT_FALSE(mux->HasQueuedCalls()) << "a posted call is still queued on the loop";
        EXPECT_EQ(mux->RegisteredDescriptors(), 0) << "a descriptor is still registered with the loop";
    }

    IoMux* mux = nullptr;
};
