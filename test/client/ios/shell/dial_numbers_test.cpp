// Numbers and names as dialled texts.
#include "client/ios/shell/dial_numbers.h"

#include <gtest/gtest.h>

TEST(DialNumbers, NamesNumbersAndEmergencies)
{
    struct Case {
        const char* text;
        bool h323;
        const char* stripped;
        bool emergency;
    };
    const Case cases[] = {
        {"", false, "", false},
        {"+49 (30) 123-45/6", false, "+4930123456", false},
        {"*31#,200", false, "*31#,200", false},
        {"Alice", true, "", false},
        {"sip:bob@example.org", true, "", false},
        {"0800.123", true, "0800123", false},
        {"112", false, "112", true},
        {"911", false, "911", true},
        {"999", false, "999", true},
        {"1120", false, "1120", false},
        {" 112", false, "112", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(number_is_h323(c.text), c.h323) << c.text;
        EXPECT_EQ(stripSeparators(c.text), c.stripped) << c.text;
        EXPECT_EQ(isEmergencyNumber(c.text), c.emergency) << c.text;
    }
}
