// The session's handling of incoming frames on arbitrary bytes. The input is a run of frames,
// each a flags byte (bit 0 text, bit 1 more fragments follow), a 16-bit big-endian length and the
// payload. With bit 7 of the first byte set the session is logged in first, with a correct digest,
// so that the messages after login are reached too. Whatever arrives, the session answers only
// with complete JSON texts and ends cleanly at the close.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "sdk/common/json/json.h"
#include "sdk/common/loop/io_exec.h"
#include "sdk/common/loop/iomux.h"
#include "services/websocket/app_websocket.h"

namespace {

class FuzzSession : public AppWebsocket {
public:
    FuzzSession() : AppWebsocket(nullptr, nullptr, nullptr) {}
    const char* LoginPassword() override { return "pw"; }
    void AppWebsocketMessage(json_io& msg, u16 base, const char* mt, const char* src) override
    {
        AppWebsocketMessageComplete();
    }
    void AppWebsocketBinaryMessage(const void* data, size_t length) override { AppWebsocketMessageComplete(); }
    void AppWebsocketClosed() override { closed = true; }
    void AppWebsocketSendResult() override {}
    bool closed = false;
};

class FuzzWebsocket : public IWebsocket, public UIoExec {
public:
    FuzzWebsocket(IoMux* mux, UWebsocket* user) : mux(mux), user(user) {}
    bool IsSystemClient() override { return false; }
    void Send(const void* data, size_t length, bool text) override
    {
        // Every answer is one JSON object.
        std::string copy((const char*)data, length);
        auto json = std::make_unique<json_io>(copy.data());
        if (text && !json->decode()) __builtin_trap();
        last = std::string((const char*)data, length);
        sends++;
    }
    void Recv() override { armed++; }
    void Close() override
    {
        if (!closing) mux->PostExec(this, nullptr);
        closing = true;
    }
    void IoExec(void* data) override { user->WebsocketCloseComplete(this); }
    bool Deliver(const uint8_t* data, size_t len, bool text, bool more)
    {
        if (!armed || closing) return false;
        armed--;
        char* buffer = user->WebsocketRecvBuffer(len);
        memcpy(buffer, data, len);
        user->WebsocketRecvResult(this, buffer, len, text, more);
        for (; sends; sends--) user->WebsocketSendResult(this);
        return true;
    }

    IoMux* mux;
    UWebsocket* user;
    int armed = 0;
    int sends = 0;
    bool closing = false;
    std::string last;
};

bool DeliverText(FuzzWebsocket* ws, const std::string& text)
{
    return ws->Deliver((const uint8_t*)text.data(), text.size(), true, false);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static IoMux* mux = IoMux::Create(false, 0, false);
    auto session = std::make_unique<FuzzSession>();
    FuzzWebsocket* ws = new FuzzWebsocket(mux, session.get());
    session->WebsocketConnectComplete(ws);
    if (size && (data[0] & 0x80)) {
        DeliverText(ws, R"({"mt":"AppChallenge"})");
        std::string challenge = ws->last.substr(ws->last.find("\"challenge\":\"") + 13, 16);
        char digest[appDigestSize];
        AppLoginDigest("a", "d", "s", "g", "n", nullptr, challenge.c_str(), "pw", digest);
        DeliverText(ws, std::string(R"({"mt":"AppLogin","app":"a","domain":"d","sip":"s","guid":"g","dn":"n","digest":")") +
                            digest + "\"}");
        if (!session->LoggedIn()) __builtin_trap();
    }
    size_t at = size ? 1 : 0;
    while (at + 3 <= size) {
        uint8_t flags = data[at];
        size_t len = (size_t)data[at + 1] << 8 | data[at + 2];
        at += 3;
        if (len > size - at) len = size - at;
        if (!ws->Deliver(data + at, len, flags & 1, flags & 2)) break;
        at += len;
    }
    ws->Close();
    mux->RunExecs();
    if (!session->closed) __builtin_trap();
    return 0;
}
