#pragma once
// The fixture of the tests against real ICE peers: a loop of the test's own, the logger on and
// read back, and the local-address stand-in reporting 127.0.0.2 as the machine's address.
#include <gtest/gtest.h>

#include "platform/interfaces/interfaces_testing.h"
#include "sdk/common/log/debug.h"
#include "test/sdk/common/logged_lines.h"
#include "test/sdk/common/loop/loop_fixture.h"

class IceInteropTest : public LoopTest {
protected:
    void SetUp() override
    {
        LoopTest::SetUp();
        Debug::Instance()->SetLogging(true);
        PlatformSetInterfaces({{"en0", "127.0.0.2"}});
    }
    void TearDown() override
    {
        PlatformUseRealInterfaces();
        LoopTest::TearDown();
    }

    LoggedLines logged;
};
