#pragma once
// The HTTP client of the fuzz targets: one loop for the whole run, no system proxies unless a
// target sets them, scripted sockets from the client tests, a user that sends one request on
// connect, reads the whole body and shuts down after it, and a peer that answers every request
// from a script.
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/proxy/proxy_settings_testing.h"
#include "sdk/common/dns/dns.h"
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

// A resolver that finds every name at 127.0.0.1, on a later loop pass.
class FuzzDns : public IDns, public UIoExec {
public:
    explicit FuzzDns(IoMux* mux) : mux(mux) {}
    void GetHostByName(const char*, UDns* u, IInstanceLog*, int, unsigned, u16, const char*) override
    {
        waiting.push_back(u);
        mux->PostExec(this, nullptr);
    }
    void UnsuitableAddress(const char*, IInstanceLog*, const char*, u16, const char*) override {}
    void Query(const char*, UDns* u, IInstanceLog*, unsigned) override { u->DnsQueryResult(nullptr, 0); }
    void IoExec(void*) override
    {
        UDns* u = waiting.front();
        waiting.erase(waiting.begin());
        u->DnsGetHostByNameResult("127.0.0.1", false);
    }

private:
    IoMux* mux;
    std::vector<UDns*> waiting;
};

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

// A request head the client has sent.
struct FuzzRequest {
    std::string head;      // up to and including the empty line
    std::string resource;  // of the request line

    // The values of the field lines of this name (as the client writes names).
    std::vector<std::string> Values(const std::string& name) const
    {
        std::vector<std::string> values;
        std::string key = "\r\n" + name + ": ";
        for (size_t at = head.find(key); at != std::string::npos; at = head.find(key, at + 2)) {
            size_t v = at + key.size();
            values.push_back(head.substr(v, head.find("\r\n", v) - v));
        }
        return values;
    }
};

// The next request the client completed at *pos of what it sent, its body skipped; false while
// it is incomplete.
inline bool FuzzNextRequest(const std::string& sent, size_t* pos, FuzzRequest* r)
{
    size_t end = sent.find("\r\n\r\n", *pos);
    if (end == std::string::npos) return false;
    r->head = sent.substr(*pos, end + 4 - *pos);
    size_t body = 0;
    size_t length = r->head.find("\r\nContent-Length: ");
    if (length != std::string::npos) body = strtoul(r->head.c_str() + length + 18, nullptr, 10);
    if (sent.size() < end + 4 + body) return false;
    *pos = end + 4 + body;
    size_t sp = r->head.find(' ');
    r->resource = r->head.substr(sp + 1, r->head.find(" HTTP/1.1\r\n") - sp - 1);
    return true;
}

// A peer's answers in the input, separated by 0xFF bytes.
inline std::vector<std::string> FuzzAnswers(const uint8_t* data, size_t size)
{
    std::vector<std::string> answers(1);
    for (size_t i = 0; i < size; i++) {
        if (data[i] == 0xFF) answers.emplace_back();
        else answers.back() += (char)data[i];
    }
    return answers;
}

// Answers each request that the client completes on its latest socket with the next answer;
// with none left the peer closes, and then the user gives up. The callbacks see every new
// socket, every request, and every answer as the client will read it (with what it has not
// read of the previous one in front).
class ScriptedPeer {
public:
    std::function<void(FakeSocket*)> onSocket = [](FakeSocket*) {};
    std::function<void(FakeSocket*, const FuzzRequest&)> onRequest = [](FakeSocket*, const FuzzRequest&) {};
    std::function<void(FakeSocket*, const std::string&)> onAnswer = [](FakeSocket*, const std::string&) {};

    void Run(IoMux* mux, FakeSocketProvider& provider, FuzzHttpUser& user, IHTTPClient* client,
             const std::vector<std::string>& answers)
    {
        Settle(mux, user.calls);
        FakeSocket* socket = nullptr;
        int seen = 0;  // sockets created so far: a new one may reuse a freed one's address
        size_t read = 0, next = 0;
        bool closed = false;
        while (!user.offline && provider.last) {
            if (provider.created != seen) {
                seen = provider.created;
                socket = provider.last;
                read = 0;
                closed = false;
                onSocket(socket);
            }
            FuzzRequest r;
            if (FuzzNextRequest(socket->sent, &read, &r)) {
                onRequest(socket, r);
                if (next < answers.size()) {
                    onAnswer(socket, socket->Unread() + answers[next]);
                    socket->Feed(answers[next++]);
                    Settle(mux, user.calls);
                    continue;
                }
            }
            if (!closed) {
                closed = true;
                socket->PeerClose();
            }
            else {
                client->Shutdown();
            }
            Settle(mux, user.calls);
        }
        if (!user.offline) abort();
    }
};
