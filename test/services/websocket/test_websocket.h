#pragma once
// Test helper: the websocket a web server would hand a session, driven by the test. It records
// every frame the session sends and every receive it arms, delivers frames the test gives, and
// completes a close from a later loop pass, as the web server does. What it records outlives it
// (the session deletes it at the close).
#include <memory>
#include <string>
#include <vector>

#include "sdk/common/json/json.h"
#include "sdk/common/loop/io_exec.h"
#include "sdk/common/loop/iomux.h"
#include "services/websocket/app_websocket.h"

struct WebsocketRecord {
    struct Frame {
        std::string data;
        bool text;
    };
    std::vector<Frame> sent;
    int recvArmed = 0;  // receives armed and not yet used
    bool closeCalled = false;
    bool closed = false;  // the session got WebsocketCloseComplete
};

class TestWebsocket : public IWebsocket, private UIoExec {
public:
    TestWebsocket(IoMux* mux, UWebsocket* user, WebsocketRecord* record, bool systemClient = false)
        : mux(mux), user(user), record(record), systemClient(systemClient)
    {
    }
    ~TestWebsocket() override { record->closed = true; }

    bool IsSystemClient() override { return systemClient; }
    void Send(const void* data, size_t length, bool text) override
    {
        record->sent.push_back({std::string((const char*)data, length), text});
    }
    void Recv() override { record->recvArmed++; }
    void Close() override
    {
        if (record->closeCalled) return;
        record->closeCalled = true;
        mux->PostExec(this, nullptr);
    }

    // One frame into the receive the session armed; false when none is armed.
    bool Deliver(const std::string& payload, bool text = true, bool more = false)
    {
        if (record->recvArmed == 0 || record->closeCalled) return false;
        record->recvArmed--;
        char* buffer = user->WebsocketRecvBuffer(payload.size());
        memcpy(buffer, payload.data(), payload.size());
        user->WebsocketRecvResult(this, buffer, payload.size(), text, more);
        return true;
    }
    void SendComplete() { user->WebsocketSendResult(this); }

private:
    void IoExec(void* data) override { user->WebsocketCloseComplete(this); }

    IoMux* mux;
    UWebsocket* user;
    WebsocketRecord* record;
    bool systemClient;
};

// A string member of a JSON text ("" when absent, "<none>" when the text is no object).
inline std::string JsonField(const std::string& text, const char* name)
{
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back(0);
    auto json = std::make_unique<json_io>(copy.data());
    if (!json->decode()) return "<none>";
    u16 root = json->get_first(json_io::OBJECT, json_io::NONE);
    if (root == json_io::NONE) return "<none>";
    const char* v = json->get_string(root, name);
    if (!v) v = json->get_value(root, false, name);
    return v ? v : "";
}
