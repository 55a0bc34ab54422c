#pragma once
// An answer of the session: a JSON writer with its root object and the room it is encoded into.
#include <memory>
#include <vector>

#include "sdk/common/json/json.h"

struct AppWebsocketAnswer {
    explicit AppWebsocketAnswer(const char* mt) : out(roomSize), msg(std::make_unique<json_io>(out.data()))
    {
        root = msg->add_object(json_io::NONE, nullptr);
        msg->add_string(root, "mt", mt);
    }
    static constexpr size_t roomSize = 64 * 1024;

    std::vector<char> out;
    std::unique_ptr<json_io> msg;
    u16 root;
};
