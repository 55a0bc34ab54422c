// The dial location: its text, numbers in international form, internal numbers.
#include "client/ios/shell/dial_location.h"

#include <gtest/gtest.h>

TEST(DialLocation, ParsesKeywordsInAnyCase)
{
    DialLocation d = ParseDialLocation("  CC 49  ntp 0 itp 00 len 2 xx skipped ac 30 pbx 030123\\,+4930456");
    EXPECT_EQ(d.countryCode, "49");
    EXPECT_EQ(d.nationalPrefix, "0");
    EXPECT_EQ(d.internationalPrefix, "00");
    EXPECT_EQ(d.areaCode, "30");
    EXPECT_EQ(d.subscriberNumbers, "030123\\,+4930456");
    EXPECT_EQ(d.internalLength, 3) << "2 or less becomes 3";
    EXPECT_EQ(ParseDialLocation("len 5x").internalLength, 5);
    EXPECT_EQ(ParseDialLocation("len 99999999999").internalLength, 2147483647);
    DialLocation empty = ParseDialLocation("cc");
    EXPECT_EQ(empty.countryCode, "") << "a keyword without value";
    EXPECT_EQ(empty.internalLength, 3);
}

TEST(DialLocation, NormalisesNumbers)
{
    DialLocation germany = ParseDialLocation("cc 49 ntp 0 itp 00");
    DialLocation italy = ParseDialLocation("cc 39 ntp 0 itp 00");
    DialLocation none;
    struct Case {
        const DialLocation* d;
        const char* number;
        const char* normalised;
    };
    const Case cases[] = {
        {&germany, "0049 30 12345", "+493012345"},
        {&germany, "030 12345", "+493012345"},
        {&germany, "12345", "12345"},
        {&germany, "+1 (555) 0100", "+15550100"},
        {&italy, "06 1234", "+39061234"},
        {&none, "030 12345", "03012345"},
    };
    for (const Case& c : cases) EXPECT_EQ(contactNumber(*c.d, c.number), c.normalised) << c.number;
}

TEST(DialLocation, KnowsTheTelephoneSystemsNumbers)
{
    DialLocation d = ParseDialLocation("cc 49 ntp 0 itp 00 ac 30 pbx 030123\\,004940777\\,+4989\\,555");
    struct Case {
        const char* number;
        bool internal;
    };
    const Case cases[] = {
        {"+4930123", true},    {"+493012345", true},  {"+4931123", false}, {"+494077712", true},
        {"+49891", true},      {"+4930555", true},    {"+49030555", true}, {"+4940555", false},
    };
    for (const Case& c : cases) EXPECT_EQ(callIsInternal(d, c.number), c.internal) << c.number;
    EXPECT_FALSE(callIsInternal(ParseDialLocation("cc 49 ntp 0 itp 00"), "+4930123")) << "no subscriber numbers";
}
