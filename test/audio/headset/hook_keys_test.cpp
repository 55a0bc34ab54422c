#include "audio/headset/hook_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HookKeys, CodesAndNamesBothWays)
{
    struct Case {
        u8 key;
        const char* log;
        const char* web;
    } cases[] = {
        {0x81, "KEY_EHS_TALK", "EHS_TALK"}, {0x82, "KEY_EHS_FLASH", "EHS_FLASH"}, {0x83, "KEY_EHS_REDIAL", "EHS_REDIAL"},
        {0x8E, "KEY_DISC", "DISC"},         {0x8F, "KEY_MIC", "MUTE"},            {0x93, "KEY_OFFHOOK", "OFFHOOK"},
        {0x94, "KEY_ONHOOK", "ONHOOK"},     {0xFC, "KEY_RETRIEVE", "RETRIEVE"},   {0xFD, "KEY_HOLD", "HOLD"},
        {0xFE, "KEY_INCALL", "INCALL"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(HookKeyLogName(c.key), c.log);
        EXPECT_STREQ(HookKeyWebName(c.key), c.web);
        u8 key = 0;
        EXPECT_TRUE(HookKeyFromWebName(c.web, &key));
        EXPECT_EQ(key, c.key);
    }
    // Codes without a name, and names that are not the web client's.
    for (u8 key : {0x00, 0x80, 0x90, 0x91, 0x92, 0xFF}) EXPECT_EQ(HookKeyWebName(key), nullptr) << (int)key;
    u8 key = 7;
    for (const char* name : {"KEY_EHS_TALK", "ehs_talk", "", "MIC"}) EXPECT_FALSE(HookKeyFromWebName(name, &key)) << name;
    EXPECT_FALSE(HookKeyFromWebName(nullptr, &key));
    EXPECT_EQ(key, 7);
}

}  // namespace
