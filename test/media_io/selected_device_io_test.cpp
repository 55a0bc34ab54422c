// The selection records of a device service and their JSON form.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "media_io/selected_device_io.h"

namespace {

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
