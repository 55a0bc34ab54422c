// Response bytes through the HTTP client's receive path, over a socket double: a head (or a
// fixed chunked head) and a body in pieces of varying size, read with buffers of varying size.
//
// Input: byte 0 the user's buffer size (1 to 256), byte 1 flags (bit 0 partial receives, bit 1
// prepend a chunked head, bits 2-7 the piece pattern), then the peer's bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/proxy/proxy_settings.h"
#include "sdk/common/http_client.h"
#include "sdk/common/instance_log.h"
#include "sdk/common/iomux.h"
#include "test/sdk/common/http_fake_socket.h"

namespace {

class SilentLog : public IInstanceLog {
public:
    const char* GetAppName() override { return "fuzz"; }
    const char* GetAppDomain() override { return ""; }
};

class Reader : public UHTTPClient {
public:
    void HTTPClientConnectComplete(IHTTPClient* c) override
    {
        c->SetRequestType(0, "/", 0, nullptr);
        c->Send(nullptr, 0, true);
    }
    void HTTPClientShutdown(IHTTPClient*, int) override { offline = true; }
    void HTTPClientSendResult(IHTTPClient*) override {}
    void HTTPClientRecvResult(IHTTPClient* c, byte*, size_t, bool complete) override
    {
        if (complete) c->Shutdown();
        else c->Recv(buffer.data(), buffer.size(), partial);
    }
    void HTTPClientRecvCanceled(IHTTPClient*, byte*) override {}
    void HTTPClientRequestComplete(IHTTPClient* c) override { c->Recv(buffer.data(), buffer.size(), partial); }

    std::vector<byte> buffer;
    bool partial = false;
    bool offline = false;
};

IoMux* Loop()
{
    static IoMux* mux = [] {
        PlatformSetProxies({});
        return IoMux::Create(false, 0, false);
    }();
    return mux;
}

void Settle(IoMux* mux)
{
    for (int i = 0; i < 16; i++) mux->RunExecs();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    IoMux* mux = Loop();
    SilentLog log;
    FakeSocketProvider provider;
    Reader reader;
    reader.buffer.resize((size_t)data[0] + 1);
    reader.partial = data[1] & 1;
    std::string input((const char*)data + 2, size - 2);
    if (data[1] & 2) input = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + input;
    unsigned pattern = data[1] >> 2;

    IHTTPClient* client = IHTTPClient::Create(mux, &provider, nullptr, &reader, &log, nullptr, nullptr);
    client->Connect("http://127.0.0.1:8/", nullptr, nullptr, 0);
    Settle(mux);
    for (size_t at = 0, i = 0; at < input.size() && !reader.offline; i++) {
        size_t piece = 1 + (i * 7 + pattern) % 23;
        provider.last->Feed(input.substr(at, piece));
        at += piece;
        Settle(mux);
    }
    if (!reader.offline) {
        provider.last->PeerClose();
        Settle(mux);
    }
    if (!reader.offline) {
        client->Shutdown();
        Settle(mux);
    }
    delete client;
    return 0;
}
