#pragma once
// One JSON message of the media sessions, built member by member and sent on a session. Values
// are kept by the message, and the room it is encoded into is sized from what it holds (a
// string may grow six-fold by escaping).
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "sdk/common/json/json.h"
#include "services/websocket/app_websocket.h"

// Calls each (item) for every object of the array arr (NONE: none), skipping other elements.
template <class Each> void ForEachObject(const json_io& msg, u16 arr, Each each)
{
    if (arr == json_io::NONE) return;
    for (u16 cursor = 0; cursor != json_io::NONE;) {
        u16 o = msg.next_object(arr, &cursor);
        if (o != json_io::NONE) each(o);
    }
}

// The same for every string of the array.
template <class Each> void ForEachString(const json_io& msg, u16 arr, Each each)
{
    if (arr == json_io::NONE) return;
    for (u16 cursor = 0; cursor != json_io::NONE;) {
        const char* s = msg.next_string(arr, &cursor);
        if (s) each(s);
    }
}

class MediaMessage {
public:
    explicit MediaMessage(const char* mt) : msg(std::make_unique<json_io>(nullptr))
    {
        root = msg->add_object(json_io::NONE, nullptr);
        String(root, "mt", mt);
    }
    u16 Root() const { return root; }
    u16 Object(u16 base, const char* name)
    {
        room += Room(name, nullptr);
        return msg->add_object(base, name);
    }
    u16 Array(u16 base, const char* name)
    {
        room += Room(name, nullptr);
        return msg->add_array(base, name);
    }
    // Absent values are left out.
    void String(u16 base, const char* name, const char* value)
    {
        if (!value) return;
        room += Room(name, value);
        msg->add_string(base, name, Keep(value));
    }
    void Number(u16 base, const char* name, long long value)
    {
        const char* text = Keep(std::to_string(value).c_str());
        room += Room(name, text);
        msg->add(json_io::VALUE, 0, base, name, text, (int)strlen(text));
    }
    void Bool(u16 base, const char* name, bool value)
    {
        room += Room(name, "false");
        msg->add_bool(base, name, value);
    }
    // The message as text.
    std::string Text()
    {
        std::vector<char> out(room + 16);
        msg->text = out.data();
        int len = msg->encode();
        return std::string(out.data(), len > 0 ? (size_t)len : 0);
    }
    void SendOn(AppWebsocket* session)
    {
        std::vector<char> out(room + 16);
        session->AppWebsocketMessageSend(*msg, out.data());
    }

private:
    const char* Keep(const char* value) { return texts.emplace_back(value).c_str(); }
    static size_t Room(const char* name, const char* value)
    {
        return 8 + (name ? 6 * strlen(name) : 0) + (value ? 6 * strlen(value) : 0);
    }

    std::unique_ptr<json_io> msg;
    std::deque<std::string> texts;
    size_t room = 16;
    u16 root;
};
