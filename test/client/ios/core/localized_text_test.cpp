#include "client/ios/core/localized_text.h"

#include <gtest/gtest.h>

#include "client/ios/core/platform_info.h"

namespace {

TEST(LocalizedText, RowsInTranslatedAndUntranslatedColumns)
{
    struct Case {
        int row, column;
        const char* text;
    };
    const Case cases[] = {
        {40, 11, "Standard"},
        {40, 2, "Default"},
        {40, 20, "По-умолчанию"},
        {40, 13, "Default"},  // Italian keeps the English text here
        {18, 20, "Share primary desktop"},
        {24, 10, "Compte téléphone désactivé ! Cliquez pour configurer !"},
        {39, 6, "Overlaying permission needed ! Click here to grant !"},
        {0, 6, "NULL"},
        {49, 24, ""},
        {50, 3, " "},
        {51, 6, ""},
        {-1, 6, ""},
        {24, 28, ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(LocalizedText(c.row, c.column), c.text) << c.row << "," << c.column;
}

TEST(LocalizedText, AnIndexOutsideTheLanguagesIsClampedToEnglish)
{
    for (int column : {-1, 28, 1000}) EXPECT_EQ(LocalizedColumn(column), 6);
    EXPECT_EQ(LocalizedColumn(27), 27);
}

TEST(PlatformInfo, MachineIdentifiersNameTheirDevice)
{
    EXPECT_STREQ(PlatformDeviceName("x86_64"), "Simulator");
    EXPECT_STREQ(PlatformDeviceName("iPad4,5"), "iPad Mini Retina (GSM)");
    EXPECT_STREQ(PlatformDeviceName("iPhone1,1"), "iPhone 1G");
    EXPECT_EQ(PlatformDeviceName("aarch64"), nullptr);
}

}  // namespace
