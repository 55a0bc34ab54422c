#pragma once
// The fixture of the agent tests: a loop of the test's own, the logger on, and the two agents.
#include <gtest/gtest.h>

#include "sdk/common/log/debug.h"
#include "test/media/ice/ice_net.h"
#include "test/sdk/common/loop/loop_fixture.h"

class IceNetTest : public LoopTest {
protected:
    void SetUp() override
    {
        LoopTest::SetUp();
        Debug::Instance()->SetLogging(true);
        net = new IceNet(mux);
    }
    void TearDown() override
    {
        delete net;
        LoopTest::TearDown();
    }

    IceNet* net = nullptr;
};
