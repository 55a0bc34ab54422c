// Device-event users of a service and the asking session's query context.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media_io/device_io.h"

namespace {

class RecordingUser : public UDeviceIo {
public:
    void MediaIoDeviceAdded(IDeviceIo*, void*, const char* id, int, unsigned, const char*, bool) override
    {
        added.push_back(id);
    }
    std::vector<std::string> added;
};

// Reports one device to every registered user, as a service does.
void Report(vstd::list<UDeviceIoHelper>& users, const char* id)
{
    for (UDeviceIoHelper* h = users.first; h; h = h->next) h->user->MediaIoDeviceAdded(nullptr, nullptr, id, 1, 0, id, false);
}

}  // namespace

TEST(DeviceIoUsers, RegisteringTwiceKeepsOneEntryAndOrderIsRegistrationOrder)
{
    vstd::list<UDeviceIoHelper> users;
    RecordingUser a, b;
    UDeviceIoHelper* ha = AddDeviceIoUser(users, &a);
    AddDeviceIoUser(users, &b);
    EXPECT_EQ(AddDeviceIoUser(users, &a), ha);
    Report(users, "mic");
    EXPECT_EQ(a.added.size(), 1u);
    EXPECT_EQ(b.added.size(), 1u);
    EXPECT_EQ(users.first->user, &a);
    EXPECT_EQ(users.last->user, &b);

    RecordingUser stranger;
    RemoveDeviceIoUser(users, &stranger);  // never registered: nothing changes
    EXPECT_EQ(users.first->user, &a);
    RemoveDeviceIoUser(users, &a);
    Report(users, "speaker");
    EXPECT_EQ(a.added.size(), 1u);
    EXPECT_EQ(b.added, (std::vector<std::string>{"mic", "speaker"}));
    ClearDeviceIoUsers(users);
    EXPECT_EQ(users.first, nullptr);
}

TEST(DeviceIoUsers, QueryContextCopiesItsTextsAndNamesTheApplication)
{
    char app[] = "phone";
    QueryContext context(nullptr, nullptr, app);
    app[0] = 'X';
    EXPECT_STREQ(QueryContextApp(&context), "phone");
    EXPECT_EQ(context.src, nullptr);
    EXPECT_EQ(QueryContextApp(nullptr), nullptr);
}
