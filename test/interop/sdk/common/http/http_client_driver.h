#pragma once
// Test helper: runs a list of requests through one HTTP client on a real event loop, the way
// its users do (Connect, then per request SetRequestType, Send piece by piece as the send
// results come back, Recv until the transfer is complete), and records what came back.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "sdk/common/http/http_client.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/socket/tcpsocket_provider.h"

constexpr size_t httpChunked = 4294967295u;

struct HttpRequest {
    int type = 0;  // GET
    std::string resource = "/";
    size_t contentLength = 0;  // httpChunked: chunked transfer coding
    std::string contentType;
    std::string body;
    size_t piece = 16384;  // bytes per Send
    std::vector<std::pair<std::string, std::string>> fields;
    size_t recvSize = 1024;
    bool recvPartial = false;
    bool recvEarly = false;  // hand the first receive buffer over right after the last Send
};

struct HttpResponse {
    bool complete = false;  // HTTPClientRequestComplete came
    int result = -1;
    int code = 0;
    std::string description;
    size_t contentLength = 0;
    bool chunked = false;
    std::string body;
    bool transferComplete = false;
    int sendResults = 0;
    std::vector<size_t> deliveries;  // lengths of the HTTPClientRecvResult calls
};

class HttpLog : public IInstanceLog {
public:
    explicit HttpLog(u64 flags = 0) { logFlags = flags; }
    const char* GetAppName() override { return "http-test"; }
    const char* GetAppDomain() override { return ""; }
};

class HttpDriver : public UHTTPClient, public UTimer {
public:
    // tls and tlsContext may be null for plain HTTP.
    explicit HttpDriver(ISocketProvider* tls = nullptr, ISocketContext* tlsContext = nullptr, u64 logFlags = 0)
        : mux(IoMux::Create(false, 0, false)), log(logFlags), limit(mux, this)
    {
        client = IHTTPClient::Create(mux, &tcp, tls, this, &log, nullptr, tlsContext);
    }
    ~HttpDriver()
    {
        // A client that never came back offline is left alone rather than deleted while busy.
        if (offline) delete client;
        delete mux;
    }

    // Connects, runs the requests, then shuts down; returns once the client is offline again
    // (false when that took longer than seconds). setup runs right before Connect.
    bool Run(const std::string& url, const std::vector<HttpRequest>& list, const char* user = nullptr,
             const char* pwd = nullptr, int authMethods = 7, std::function<void(IHTTPClient*)> setup = nullptr,
             unsigned seconds = 30)
    {
        requests = list;
        responses.assign(requests.size(), HttpResponse());
        offline = false;
        limit.Start(seconds * 1000);
        if (setup) setup(client);
        client->Connect(url.c_str(), user, pwd, authMethods);
        if (!offline) mux->Run();
        limit.Cancel();
        return offline && !timedOut;
    }

    void HTTPClientConnectComplete(IHTTPClient*) override
    {
        events.push_back("connect");
        Start(0);
    }
    void HTTPClientShutdown(IHTTPClient*, int r) override
    {
        events.push_back("shutdown " + std::to_string(r));
        reason = r;
        offline = true;
        mux->Shutdown();
    }
    void HTTPClientSendResult(IHTTPClient*) override
    {
        events.push_back("send");
        if (current >= responses.size()) return;
        responses[current].sendResults++;
        if (sent < requests[current].body.size()) SendPiece();
    }
    void HTTPClientRecvResult(IHTTPClient*, byte* buf, size_t len, bool transferComplete) override
    {
        events.push_back("recv " + std::to_string(len) + (transferComplete ? " done" : ""));
        HttpResponse& r = responses[current];
        r.body.append((const char*)buf, len);
        r.deliveries.push_back(len);
        if (!transferComplete) {
            Receive();
            return;
        }
        r.transferComplete = true;
        if (current + 1 < requests.size()) Start(current + 1);
        else client->Shutdown();
    }
    void HTTPClientRecvCanceled(IHTTPClient*, byte*) override { events.push_back("canceled"); }
    void HTTPClientRequestComplete(IHTTPClient* c) override
    {
        events.push_back("complete");
        HttpResponse& r = responses[current];
        r.complete = true;
        r.result = c->GetHTTPResult();
        r.code = c->GetResponseCode();
        r.description = c->GetResponseCodeDescription() ? c->GetResponseCodeDescription() : "";
        r.contentLength = c->GetContentLength(&r.chunked);
        if (!receiving) Receive();
    }
    void TimerOnTimeout(ITimer*) override
    {
        if (!timedOut) {
            timedOut = true;
            events.push_back("time limit");
            client->Shutdown();
            limit.Start(5000);
        }
        else mux->Shutdown();
    }

    TCPSocketProvider tcp;
    IoMux* mux;
    HttpLog log;
    IHTTPClient* client;
    std::vector<HttpRequest> requests;
    std::vector<HttpResponse> responses;
    std::vector<std::string> events;
    int reason = -1;
    bool offline = true;
    bool timedOut = false;

private:
    void Start(size_t i)
    {
        current = i;
        sent = 0;
        receiving = false;
        const HttpRequest& q = requests[i];
        client->SetRequestType(q.type, q.resource.c_str(), q.contentLength, q.contentType.c_str());
        for (const auto& f : q.fields) client->SetCustomHeaderField(f.first.c_str(), f.second.c_str());
        if (q.body.empty()) client->Send(nullptr, 0, true);
        else SendPiece();
        if (q.recvEarly) Receive();
    }
    void SendPiece()
    {
        const HttpRequest& q = requests[current];
        size_t n = std::min(q.piece, q.body.size() - sent);
        sent += n;
        client->Send((const byte*)q.body.data() + sent - n, n, sent == q.body.size());
    }
    void Receive()
    {
        receiving = true;
        buffer.resize(requests[current].recvSize);
        client->Recv((byte*)buffer.data(), buffer.size(), requests[current].recvPartial);
    }

    ITimer limit;
    size_t current = 0;
    size_t sent = 0;
    bool receiving = false;
    std::string buffer;
};

// Captures standard error (where every log line also goes) into a file while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        char name[] = "/tmp/hublio-stderr-XXXXXX";
        fd = mkstemp(name);
        path = name;
        fflush(stderr);
        saved = dup(STDERR_FILENO);
        dup2(fd, STDERR_FILENO);
    }
    ~StderrCapture()
    {
        Restore();
        close(fd);
        unlink(path.c_str());
    }
    // Everything written so far; standard error is back to normal afterwards.
    std::string Text()
    {
        Restore();
        std::string text;
        char buf[65536];
        lseek(fd, 0, SEEK_SET);
        for (ssize_t n; (n = read(fd, buf, sizeof(buf))) > 0;) text.append(buf, (size_t)n);
        return text;
    }

private:
    void Restore()
    {
        if (saved < 0) return;
        fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        saved = -1;
    }
    int fd = -1;
    int saved = -1;
    std::string path;
};

// The bytes shown by the hex-dump lines of a log text ("      ADDRESS - HH HH HH HH  ..."),
// joined, so that a dumped text can be searched as a whole.
inline std::string DumpedBytes(const std::string& logText)
{
    auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
    std::string bytes;
    size_t at = 0;
    while (at < logText.size()) {
        size_t end = logText.find('\n', at);
        if (end == std::string::npos) end = logText.size();
        std::string line = logText.substr(at, end - at);
        at = end + 1;
        if (line.size() < 18 || line.compare(0, 6, "      ") != 0 || line.compare(14, 2, " -") != 0) continue;
        // Sixteen " HH" groups, one more blank after every fourth; blanks past the last byte.
        size_t p = 16;
        for (int i = 0; i < 16 && p + 2 < line.size(); i++, p += 3 + (i % 4 == 0)) {
            int h = hex(line[p + 1]), l = hex(line[p + 2]);
            if (line[p] != ' ' || h < 0 || l < 0) break;
            bytes += (char)(h * 16 + l);
        }
    }
    return bytes;
}
