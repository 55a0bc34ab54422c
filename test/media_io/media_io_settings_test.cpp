#include <gtest/gtest.h>

#include <cstring>

#include "media_io/media_io_settings.h"

namespace {

TEST(MediaIoSettings, DefaultsOfANewRecord)
{
    MediaIoSettings s;
    const u32 values[] = {s.value1, s.value2, s.value3, s.value4, s.value5, s.value6};
    const u32 want[] = {32, 100, 500, 65, 5000, 200};
    EXPECT_EQ(memcmp(values, want, sizeof want), 0);
    EXPECT_EQ(s.frameSamples8k, 160u);
    for (u32 v : {s.optionValue1, s.optionValue2, s.optionValue3, s.optionValue4}) EXPECT_EQ(v, 700u);
    for (u8 f : {s.turnOnly, s.iceNoHost, s.mediaBlocked, s.flag2, s.noVpnAddresses, s.screenCapture, s.channelFlag,
                 s.remoteDevices, s.flag3, s.optionFlag2})
        EXPECT_EQ(f, 0);
    EXPECT_EQ(s.dropTxPercent + s.dropRxPercent + s.languageIndex, 0u);
    EXPECT_EQ(s.certificate, nullptr);
    EXPECT_EQ(s.certificateLength, 0u);
    EXPECT_EQ(s.optionText2, nullptr);
    EXPECT_EQ(s.optionText3, nullptr);
    EXPECT_EQ(s.excludeInterfaces, nullptr);
}

// The record owns copies: the caller's buffers may go, a replaced value is freed (ASan's leak
// check), and null clears.
TEST(MediaIoSettings, OwnedFieldsAreCopiesReplacedAndFreed)
{
    MediaIoSettings s;
    {
        char text[] = "en0,utun*";
        s.SetExcludeInterfaces(text);
        memset(text, 'x', sizeof text - 1);
    }
    EXPECT_STREQ(s.excludeInterfaces, "en0,utun*");
    s.SetExcludeInterfaces("lo0");
    EXPECT_STREQ(s.excludeInterfaces, "lo0");
    s.SetOptionText2("two");
    s.SetOptionText3("three");
    s.SetOptionText3(nullptr);
    EXPECT_STREQ(s.optionText2, "two");
    EXPECT_EQ(s.optionText3, nullptr);

    const u8 pem[] = "-----BEGIN CERTIFICATE-----\n";
    s.SetCertificate(pem, sizeof pem - 1);
    ASSERT_EQ(s.certificateLength, sizeof pem - 1);
    EXPECT_EQ(memcmp(s.certificate, pem, sizeof pem - 1), 0);
    s.SetCertificate(pem, 0);
    EXPECT_EQ(s.certificate, nullptr);
    EXPECT_EQ(s.certificateLength, 0u);
    s.SetCertificate(pem, 5);
}

}  // namespace
