// The interface list the environment sets for a whole process (the program under the end-to-end
// tests sees only loopback addresses): read at the first call, in this program's only test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "test/platform/interface_addresses.h"

namespace {

TEST(PlatformInterfaces, TheEnvironmentSetsTheListAtTheFirstCall)
{
    // Entries without a name or an address, and an unreadable address, add nothing usable.
    // Each is named on standard error with the setting and what it expects.
    setenv("HUBLIO_LOCAL_ADDRESSES", "en0=127.0.0.4,=127.0.0.9,en2=,en3,en1=::1,en4=nonsense", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Addresses(), (std::vector<std::string>{"en0 127.0.0.4", "en1 ::1"}));
    const std::string said = testing::internal::GetCapturedStderr();
    for (const char* entry : {"=127.0.0.9", "en2=", "en3", "en4=nonsense"}) {
        EXPECT_NE(said.find(std::string("HUBLIO_LOCAL_ADDRESSES: entry \"") + entry +
                            "\" left out: name=address expected"),
                  std::string::npos)
            << entry << "\n" << said;
    }
    EXPECT_EQ(said.find("127.0.0.4"), std::string::npos) << said;
    // Later changes of the environment are not looked at.
    setenv("HUBLIO_LOCAL_ADDRESSES", "en0=127.0.0.5", 1);
    EXPECT_EQ(Addresses(), (std::vector<std::string>{"en0 127.0.0.4", "en1 ::1"}));
    unsetenv("HUBLIO_LOCAL_ADDRESSES");
}

}  // namespace
