#include "media_io/selected_device_io.h"

#include <cstring>
#include <memory>

#include "sdk/common/json/json.h"
#include "sdk/common/log/debug_assert.h"
#include "sdk/common/text/str_dup.h"

const SelectionFormat kAudioSelections = {"devices", "device", true};
const SelectionFormat kDeviceSelections = {"devices", "device", false};
const SelectionFormat kRingtoneSelections = {"ringtones", "ringtone", false};

SelectedDeviceIo::SelectedDeviceIo(const char* app, const char* device, int type, bool remote)
    : app(str_dup(app)), device(str_dup(device)), found(0), type(type), hook(0), remote(remote ? 1 : 0)
{
}

SelectedDeviceIo::~SelectedDeviceIo()
{
    free(app);
    free(device);
}

namespace {

// Bytes of s once written as JSON string content: two for the short escapes, six for the
// other control characters, one otherwise.
size_t EscapedLength(const char* s)
{
    size_t n = 0;
    for (; s && *s; s++) {
        const u8 c = (u8)*s;
        if (c == '"' || c == '\\' || c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r') n += 2;
        else if (c < 0x20) n += 6;
        else n += 1;
    }
    return n;
}

}  // namespace

char* WriteSelectedDevices(const vstd::list<SelectedDeviceIo>& list, const SelectionFormat& format)
{
    // Sized from what the strings become once escaped: a device id may hold control
    // characters, which grow up to six times.
    size_t size = 128;
    unsigned records = 0;
    for (SelectedDeviceIo* s = list.first; s; s = s->next) {
        size += EscapedLength(s->app) + EscapedLength(s->device) + 64;
        records++;
    }
    // The root, the array and five items per record must fit the writer's table.
    if (records > (JSON_MAX_ITEMS - 2) / 5) return nullptr;
    auto scratch = std::make_unique<char[]>(records * 12 + 1);  // "-2147483648" and its NUL
    char* cursor = scratch.get();
    char* text = new char[size];
    auto json = std::make_unique<json_io>(text);
    const u16 root = json->add_object(json_io::NONE, nullptr);
    const u16 array = json->add_array(root, format.array);
    for (SelectedDeviceIo* s = list.first; s; s = s->next) {
        const u16 item = json->add_object(array, nullptr);
        json->add_string(item, "app", s->app);
        json->add_string(item, format.member, s->device);
        if (format.withType) json->add_int(item, "type", s->type, &cursor);
        json->add_bool(item, "remote", s->remote != 0);
    }
    if (json->encode((unsigned)size) < 0) ASSERT("WriteSelectedDevices: text longer than its size");
    return text;
}

bool ReadSelectedDevices(vstd::list<SelectedDeviceIo>& list, const char* text, const SelectionFormat& format)
{
    ClearSelectedDevices(list);
    if (!text) return true;
    // The reader decodes in place: it works on a copy.
    const size_t len = strlen(text);
    auto copy = std::make_unique<char[]>(len + 1);
    memcpy(copy.get(), text, len + 1);
    auto json = std::make_unique<json_io>(copy.get());
    if (!json->decode()) return false;
    const u16 array = json->get_array(0, format.array);
    if (array == json_io::NONE) return true;
    // The cursor walks every element; elements that are not objects come back as NONE.
    for (u16 cursor = 0; cursor != json_io::NONE;) {
        const u16 item = json->next_object(array, &cursor);
        if (item == json_io::NONE) continue;
        const char* app = json->get_string(item, "app");
        const char* device = json->get_string(item, format.member);
        if (!app || !device) continue;
        const int type = format.withType ? json->get_int(item, "type") : 0;
        list.push_back(new SelectedDeviceIo(app, device, type, json->get_bool(item, "remote")));
    }
    return true;
}

void ClearSelectedDevices(vstd::list<SelectedDeviceIo>& list)
{
    while (list.first) delete list.first;
}
