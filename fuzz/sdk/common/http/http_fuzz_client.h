#pragma once
// The HTTP client of the fuzz targets: one loop for the whole run, no system proxies unless a
// target sets them, scripted sockets from the client tests, and a user that sends one request
// on connect, reads the whole body and shuts down after it.
#include <string>
#include <vector>

#include "platform/proxy/proxy_settings.h"
#include "sdk/common/http/http_client.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux.h"
#include "test/sdk/common/http/http_fake_socket.h"

class FuzzLog : public IInstanceLog {
public:
    const char* GetAppName() override { return "fuzz"; }
    const char* GetAppDomain() override { return ""; }
};

inline IoMux* FuzzLoop()
{
    static IoMux* mux = [] {
        PlatformSetProxies({});
        return IoMux::Create(false, 0, false);
    }();
    return mux;
}

// Runs posted calls until the user's callbacks (counted in calls) stop coming: a few passes
// without one mean that the scripted sockets and the client wait for something.
inline void Settle(IoMux* mux, const int& calls)
{
    for (int quiet = 0, seen = calls, pass = 0; quiet < 16 && pass < 1 << 20; pass++) {
        mux->RunExecs();
        quiet = calls == seen ? quiet + 1 : 0;
        seen = calls;
    }
}

class FuzzHttpUser : public UHTTPClient {
public:
    void HTTPClientConnectComplete(IHTTPClient* c) override
    {
        calls++;
        connects++;
        c->SetRequestType(requestType, resource.c_str(), requestBody.size(), nullptr);
        c->Send((const byte*)requestBody.data(), requestBody.size(), true);
    }
    void HTTPClientShutdown(IHTTPClient*, int why) override
    {
        calls++;
        offline = true;
        reason = why;
    }
    void HTTPClientSendResult(IHTTPClient*) override { calls++; }
    void HTTPClientRecvResult(IHTTPClient* c, byte* buf, size_t len, bool complete) override
    {
        calls++;
        body.append((const char*)buf, len);
        if (complete) {
            completed = true;
            c->Shutdown();
        }
        else {
            c->Recv(buffer.data(), buffer.size(), partial);
        }
    }
    void HTTPClientRecvCanceled(IHTTPClient*, byte*) override { calls++; }
    void HTTPClientRequestComplete(IHTTPClient* c) override
    {
        calls++;
        responses++;
        c->Recv(buffer.data(), buffer.size(), partial);
    }

    int requestType = 0;
    std::string resource = "/";
    std::string requestBody;
    std::vector<byte> buffer = std::vector<byte>(256);
    bool partial = false;

    int calls = 0;  // every callback
    int connects = 0;
    int responses = 0;
    bool offline = false;
    int reason = -1;
    bool completed = false;
    std::string body;
};
