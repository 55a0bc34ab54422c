#pragma once
// A channel of the driver in a test's process: the client's memory service in place, and a
// Documents folder of the test's own (an open that the client refuses leaves both set up).
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "citrix_driver/driver_state.h"
#include "citrix_driver/driver_trace.h"
#include "platform/citrix_vc/citrix_vc.h"

namespace channel_test {

inline int RefuseEverything(VD*, int, int, void*, u16*)
{
    return 5;
}

inline void* MemoryService(const char* name)
{
    static CTXMEM mem = {malloc, free};
    return std::string(name) == "CTXMEM" ? &mem : nullptr;
}

}  // namespace channel_test

class ChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/hublio-channel-XXXXXX";
        dir = mkdtemp(tmpl);
        setenv("HUBLIO_DOCUMENTS", dir.c_str(), 1);
        VDDRIVERTABLE table = {};
        VdGlueLoad(&table);
        VD vd = {};
        vd.call = channel_test::RefuseEverything;
        vd.getService = channel_test::MemoryService;
        // No "DIVIDER" channel: the client's code comes back and the trace file is closed again.
        ASSERT_EQ(table.open(&vd), 5);
        EXPECT_FALSE(DriverTraceIsOpen());
        EXPECT_EQ(DriverFirstChannel(), nullptr);
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }
    std::string dir;
};
