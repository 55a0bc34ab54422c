#include "appsharing/wire/sharing_json.h"

#include <memory>
#include <vector>

#include "sdk/common/json/json.h"

namespace {

// Room for the escaped values (at most six characters per byte), the keys and the braces.
size_t EncodedRoom(size_t valueBytes) { return valueBytes * 6 + 64; }

std::string Encode(json_io& json, size_t room)
{
    std::string text(room, '\0');
    json.text = text.data();
    int length = json.encode((unsigned)room);
    if (length < 0) return {};
    text.resize((size_t)length);
    return text;
}

// Decodes a terminated copy of the text; the root object's index, or NONE.
u16 DecodeObject(json_io& json, std::vector<char>& copy, const char* text, size_t length)
{
    copy.assign(text, text + length);
    copy.push_back('\0');
    json.text = copy.data();
    if (!json.decode() || json.count == 0 || json.items[0].type != json_io::OBJECT) return json_io::NONE;
    return 0;
}

void ReadKey(const json_io& json, const char* key, std::optional<std::string>* out)
{
    const char* v = json.get_string(0, key);
    if (v) *out = v;
}

}  // namespace

std::string SessionDescriptionJson(const SessionDescription& d)
{
    if (!d.Complete()) return {};
    auto json = std::make_unique<json_io>(nullptr);
    u16 root = json->add_object(json_io::NONE, nullptr);
    json->add_string(root, "name", d.name->c_str(), (int)d.name->size());
    json->add_string(root, "description", d.description->c_str(), (int)d.description->size());
    json->add_string(root, "sender", d.sender->c_str(), (int)d.sender->size());
    return Encode(*json, EncodedRoom(d.name->size() + d.description->size() + d.sender->size()));
}

bool ReadSessionDescription(const char* text, size_t length, SessionDescription* d)
{
    *d = {};
    auto json = std::make_unique<json_io>(nullptr);
    std::vector<char> copy;
    if (DecodeObject(*json, copy, text, length) == json_io::NONE) return false;
    ReadKey(*json, "name", &d->name);
    ReadKey(*json, "description", &d->description);
    ReadKey(*json, "sender", &d->sender);
    return true;
}

std::string ParticipantJson(const std::string& participant)
{
    auto json = std::make_unique<json_io>(nullptr);
    u16 root = json->add_object(json_io::NONE, nullptr);
    json->add_string(root, "participant", participant.c_str(), (int)participant.size());
    return Encode(*json, EncodedRoom(participant.size()));
}

bool ReadParticipant(const char* text, size_t length, std::string* participant)
{
    participant->clear();
    auto json = std::make_unique<json_io>(nullptr);
    std::vector<char> copy;
    if (DecodeObject(*json, copy, text, length) == json_io::NONE) return false;
    const char* v = json->get_string(0, "participant");
    if (!v) return false;
    *participant = v;
    return true;
}
