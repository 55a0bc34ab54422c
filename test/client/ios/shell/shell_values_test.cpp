// The shell's record classes.
#include <gtest/gtest.h>

#include "client/ios/shell/badge_count.h"
#include "client/ios/shell/contacts_search_data.h"
#include "client/ios/shell/cx_call.h"
#include "client/ios/shell/webserver_get_data.h"

TEST(ShellValues, CxCallStartsUnreleasedAndReleasesOnce)
{
    ShellUuid uuid, conf;
    for (int i = 0; i < 16; i++) {
        uuid[i] = (uint8_t)i;
        conf[i] = (uint8_t)(0xF0 + i);
    }
    CxCall call(uuid, conf, u"+4930123", true, false);
    EXPECT_TRUE(call.create_time.has_value());
    EXPECT_FALSE(call.release_time.has_value());
    EXPECT_TRUE(call.claimed);
    EXPECT_FALSE(call.incoming || call.check_incoming_call || call.accept || call.reject || call.held ||
                 call.muted || call.released);

    call.released_now();
    ASSERT_TRUE(call.release_time.has_value());
    ShellDate first = *call.release_time;
    EXPECT_GE(first, *call.create_time);
    call.released_now();
    EXPECT_TRUE(call.released);
    EXPECT_EQ(*call.release_time, first);

    uint8_t bytes[16];
    EXPECT_EQ(call.getUUIDBytes(bytes), bytes);
    EXPECT_EQ(ShellUuid(std::to_array(bytes)), uuid);
    call.getConfIdBytes(bytes);
    EXPECT_EQ(ShellUuid(std::to_array(bytes)), conf);
}

TEST(ShellValues, RecordsKeepWhatTheyWereMadeWith)
{
    BadgeCount badge(u"missed", 3, std::nullopt);
    EXPECT_EQ(*badge.ref, u"missed");
    EXPECT_EQ(badge.count, 3);
    EXPECT_FALSE(badge.text.has_value());

    ContactsSearchData search(u"r1", 17, 2);
    EXPECT_EQ(search.resultEvent, 17);
    EXPECT_EQ(search.state, 2);
    EXPECT_FALSE(search.pattern || search.number || search.prefixIntl || search.prefixNtl || search.prefixSubs ||
                 search.areaCode || search.countryCode);

    WebserverGetData get(u"ctx", u"index.html");
    EXPECT_EQ(*get.context, u"ctx");
    EXPECT_EQ(*get.resourceName, u"index.html");
}
