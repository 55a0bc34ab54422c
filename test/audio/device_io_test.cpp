// Device-event users and the selection records with their JSON form.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio/device_io.h"
#include "audio/selected_device_io.h"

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

struct Selections {
    vstd::list<SelectedDeviceIo> list;
    ~Selections() { ClearSelectedDevices(list); }
};

std::string Write(const vstd::list<SelectedDeviceIo>& list, const SelectionFormat& format)
{
    std::unique_ptr<char[]> text(WriteSelectedDevices(list, format));
    return text ? std::string(text.get()) : std::string("<null>");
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

TEST(SelectedDevices, WrittenFormsPerService)
{
    Selections s;
    EXPECT_EQ(Write(s.list, kAudioSelections), "{\"devices\":[]}");
    s.list.push_back(new SelectedDeviceIo("phone", "usb\nheadset \"1\"", 2, false));
    s.list.push_back(new SelectedDeviceIo("meet", "peer-mic", -1, true));
    EXPECT_EQ(Write(s.list, kAudioSelections),
              "{\"devices\":[{\"app\":\"phone\",\"device\":\"usb\\nheadset \\\"1\\\"\",\"type\":2,\"remote\":false},"
              "{\"app\":\"meet\",\"device\":\"peer-mic\",\"type\":-1,\"remote\":true}]}");
    EXPECT_EQ(Write(s.list, kDeviceSelections),
              "{\"devices\":[{\"app\":\"phone\",\"device\":\"usb\\nheadset \\\"1\\\"\",\"remote\":false},"
              "{\"app\":\"meet\",\"device\":\"peer-mic\",\"remote\":true}]}");
    EXPECT_EQ(Write(s.list, kRingtoneSelections),
              "{\"ringtones\":[{\"app\":\"phone\",\"ringtone\":\"usb\\nheadset \\\"1\\\"\",\"remote\":false},"
              "{\"app\":\"meet\",\"ringtone\":\"peer-mic\",\"remote\":true}]}");
}

TEST(SelectedDevices, IdsOfControlCharactersFitTheWrittenText)
{
    // Every byte of these ids grows to six when escaped: a buffer sized by the raw lengths
    // plus a fixed margin would be overrun.
    std::string id(300, '\x01');
    Selections s;
    for (int i = 0; i < 3; i++) s.list.push_back(new SelectedDeviceIo(id.c_str(), id.c_str(), 0, false));
    std::string text = Write(s.list, kAudioSelections);
    EXPECT_EQ(text.size(), 14u + 3 * (sizeof("{\"app\":\"\",\"device\":\"\",\"type\":0,\"remote\":false}") - 1 + 2 * 1800) + 2);

    Selections back;
    ASSERT_TRUE(ReadSelectedDevices(back.list, text.c_str(), kAudioSelections));
    int n = 0;
    for (SelectedDeviceIo* r = back.list.first; r; r = r->next, n++) EXPECT_EQ(std::string(r->device), id);
    EXPECT_EQ(n, 3);
}

TEST(SelectedDevices, ReadingTakesOnlyElementsWithBothStrings)
{
    struct Case {
        const char* text;
        const SelectionFormat* format;
        bool ok;
        const char* expect;  // the list written back in the audio form
    } cases[] = {
        {nullptr, &kAudioSelections, true, "{\"devices\":[]}"},
        {"{\"devices\":[", &kAudioSelections, false, "{\"devices\":[]}"},
        {"{\"other\":1}", &kAudioSelections, true, "{\"devices\":[]}"},
        {"{\"devices\":[{\"device\":\"a\"},{\"app\":\"x\"},{\"app\":1,\"device\":\"b\"},7,"
         "{\"app\":\"p\",\"device\":\"d\",\"extra\":[1]}]}",
         &kAudioSelections, true, "{\"devices\":[{\"app\":\"p\",\"device\":\"d\",\"type\":0,\"remote\":false}]}"},
        {"{\"devices\":[{\"app\":\"p\",\"device\":\"d\",\"type\":3,\"remote\":true},"
         "{\"app\":\"q\",\"device\":\"e\",\"remote\":\"true\"}]}",
         &kAudioSelections, true,
         "{\"devices\":[{\"app\":\"p\",\"device\":\"d\",\"type\":3,\"remote\":true},"
         "{\"app\":\"q\",\"device\":\"e\",\"type\":0,\"remote\":false}]}"},
        // The video and ringer services keep no type.
        {"{\"devices\":[{\"app\":\"p\",\"device\":\"d\",\"type\":3}]}", &kDeviceSelections, true,
         "{\"devices\":[{\"app\":\"p\",\"device\":\"d\",\"type\":0,\"remote\":false}]}"},
        {"{\"ringtones\":[{\"app\":\"p\",\"ringtone\":\"bells\"},{\"app\":\"q\",\"device\":\"x\"}]}",
         &kRingtoneSelections, true, "{\"devices\":[{\"app\":\"p\",\"device\":\"bells\",\"type\":0,\"remote\":false}]}"},
    };
    for (const Case& c : cases) {
        Selections s;
        s.list.push_back(new SelectedDeviceIo("stale", "record", 1, false));
        std::string original = c.text ? c.text : "";
        EXPECT_EQ(ReadSelectedDevices(s.list, c.text, *c.format), c.ok) << original;
        EXPECT_EQ(Write(s.list, kAudioSelections), c.expect) << original;
        if (c.text) {
            EXPECT_EQ(original, c.text);  // the caller's text is not rewritten
        }
        for (SelectedDeviceIo* r = s.list.first; r; r = r->next) {
            EXPECT_EQ(r->found, 0);
            EXPECT_EQ(r->hook, 0);
        }
    }
}
