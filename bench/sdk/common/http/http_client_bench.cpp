// HTTP client upload speed: a 100 MB PUT in chunked transfer coding from our client to a
// loopback sink, beside libcurl doing the same upload to the same sink. The sink is a plain
// blocking thread that decodes the chunked body and answers 200, so that it costs little next
// to the client measured.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sdk/common/http/http_client.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/socket/tcpsocket_provider.h"

namespace {

constexpr size_t uploadSize = 100u << 20;

const std::string& Payload()
{
    static std::string data = [] {
        std::string d(uploadSize, 0);
        u32 x = 12345;
        for (char& c : d) c = (char)((x = x * 1103515245u + 12345u) >> 24);
        return d;
    }();
    return data;
}

// Accepts connections one after another; per request: the head, a chunked (or Content-Length)
// body counted and dropped, then "200 OK" with an empty body.
class Sink {
public:
    Sink()
    {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, (sockaddr*)&a, sizeof(a));
        listen(fd, 16);
        socklen_t len = sizeof(a);
        getsockname(fd, (sockaddr*)&a, &len);
        port = ntohs(a.sin_port);
        thread = std::thread([this] { Accept(); });
    }
    ~Sink()
    {
        shutdown(fd, SHUT_RDWR);
        close(fd);
        thread.join();
    }

    u16 port = 0;
    std::atomic<u64> lastBody{0};   // body bytes of the last request
    std::atomic<u64> lastChunks{0}; // its chunks, the last empty one not counted
    std::atomic<bool> broken{false};

private:
    void Accept()
    {
        for (;;) {
            int c = accept(fd, nullptr, nullptr);
            if (c < 0) return;
            Serve(c);
            close(c);
        }
    }

    // Needs n bytes at buf[begin..]; false at end of stream.
    bool Fill(int c, size_t n)
    {
        if (end - begin >= n) return true;
        if (begin) {
            memmove(buf.data(), buf.data() + begin, end - begin);
            end -= begin;
            begin = 0;
        }
        while (end < n) {
            ssize_t got = recv(c, buf.data() + end, buf.size() - end, 0);
            if (got <= 0) return false;
            end += (size_t)got;
        }
        return true;
    }
    // The offset of the next CR LF from begin, reading more as needed; npos at end of stream.
    size_t Line(int c)
    {
        for (size_t from = begin;;) {
            void* at = memmem(buf.data() + from, end - from, "\r\n", 2);
            if (at) return (size_t)((char*)at - buf.data());
            size_t scanned = end - begin ? end - begin - 1 : 0;
            if (!Fill(c, end - begin + 1)) return std::string::npos;
            from = begin + scanned;
        }
    }
    // Skips n body bytes.
    bool Skip(int c, u64 n)
    {
        while (n) {
            if (begin == end) {
                begin = end = 0;
                ssize_t got = recv(c, buf.data(), buf.size(), 0);
                if (got <= 0) return false;
                end = (size_t)got;
            }
            size_t take = (size_t)std::min<u64>(n, end - begin);
            begin += take;
            n -= take;
        }
        return true;
    }

    void Serve(int c)
    {
        begin = end = 0;
        for (;;) {
            // The head, line by line.
            bool chunked = false;
            u64 length = 0;
            for (bool first = true;; first = false) {
                size_t eol = Line(c);
                if (eol == std::string::npos) return;
                std::string line(buf.data() + begin, eol - begin);
                begin = eol + 2;
                if (line.empty() && !first) break;
                if (!strncasecmp(line.c_str(), "transfer-encoding:", 18) && strcasestr(line.c_str(), "chunked")) chunked = true;
                if (!strncasecmp(line.c_str(), "content-length:", 15)) length = strtoull(line.c_str() + 15, nullptr, 10);
            }
            u64 body = 0, chunks = 0;
            if (chunked) {
                for (;;) {
                    size_t eol = Line(c);
                    if (eol == std::string::npos) return;
                    u64 size = strtoull(buf.data() + begin, nullptr, 16);
                    begin = eol + 2;
                    if (!size) break;
                    if (!Skip(c, size) || !Fill(c, 2)) return;
                    if (memcmp(buf.data() + begin, "\r\n", 2)) {
                        broken = true;
                        return;
                    }
                    begin += 2;
                    body += size;
                    chunks++;
                }
                for (;;) {  // trailer up to the empty line
                    size_t eol = Line(c);
                    if (eol == std::string::npos) return;
                    bool empty = eol == begin;
                    begin = eol + 2;
                    if (empty) break;
                }
            }
            else {
                if (!Skip(c, length)) return;
                body = length;
            }
            lastBody = body;
            lastChunks = chunks;
            static const char ok[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
            if (send(c, ok, sizeof(ok) - 1, MSG_NOSIGNAL) != (ssize_t)sizeof(ok) - 1) return;
        }
    }

    int fd = -1;
    std::thread thread;
    std::vector<char> buf = std::vector<char>(1 << 20);
    size_t begin = 0, end = 0;
};

Sink& TheSink()
{
    static Sink sink;
    return sink;
}

class NoLog : public IInstanceLog {
public:
    const char* GetAppName() override { return "bench"; }
    const char* GetAppDomain() override { return ""; }
};

// One upload as the call recorder does it: connect, PUT chunked, one piece per Send with up to
// `window` Sends outstanding, wait for the answer, read its empty body, shut down.
class Upload : public UHTTPClient {
public:
    Upload(size_t piece, int window) : piece(piece), window(window) {}

    bool Run(u16 port)
    {
        mux = IoMux::Create(false, 0, false);
        IHTTPClient* client = IHTTPClient::Create(mux, &tcp, nullptr, this, &log, nullptr, nullptr);
        std::string url = "http://127.0.0.1:" + std::to_string(port) + "/upload";
        client->Connect(url.c_str(), nullptr, nullptr, 0);
        mux->Run();
        delete client;
        delete mux;
        return ok;
    }

    void HTTPClientConnectComplete(IHTTPClient* c) override
    {
        c->SetRequestType(2, "/upload", 4294967295u, "application/octet-stream");
        for (int i = 0; i < window && sent < uploadSize; i++) SendPiece(c);
    }
    void HTTPClientSendResult(IHTTPClient* c) override
    {
        if (sent < uploadSize) SendPiece(c);
    }
    void HTTPClientRequestComplete(IHTTPClient* c) override
    {
        ok = c->GetResponseCode() == 200;
        c->Recv(answer, sizeof(answer), false);
    }
    void HTTPClientRecvResult(IHTTPClient* c, byte*, size_t, bool transferComplete) override
    {
        if (transferComplete) c->Shutdown();
        else c->Recv(answer, sizeof(answer), false);
    }
    void HTTPClientRecvCanceled(IHTTPClient*, byte*) override {}
    void HTTPClientShutdown(IHTTPClient*, int) override { mux->Shutdown(); }

private:
    void SendPiece(IHTTPClient* c)
    {
        size_t n = std::min(piece, uploadSize - sent);
        c->Send((const byte*)Payload().data() + sent, n, sent + n == uploadSize);
        sent += n;
    }

    size_t piece;
    int window;
    size_t sent = 0;
    bool ok = false;
    IoMux* mux = nullptr;
    TCPSocketProvider tcp;
    NoLog log;
    byte answer[64];
};

void Check(benchmark::State& state, Sink& sink, bool ok)
{
    if (!ok || sink.broken || sink.lastBody != uploadSize) state.SkipWithError("upload did not arrive whole");
}

void HttpPutOurs(benchmark::State& state)
{
    Sink& sink = TheSink();
    Payload();
    for (auto _ : state) {
        Upload u((size_t)state.range(0), (int)state.range(1));
        Check(state, sink, u.Run(sink.port));
    }
    state.SetBytesProcessed((int64_t)(state.iterations() * uploadSize));
    state.counters["chunk_bytes"] = (double)uploadSize / (double)sink.lastChunks;
}
BENCHMARK(HttpPutOurs)->ArgNames({"piece", "window"})->Args({16384, 1})->Args({16384, 8})->Args({65536, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

// libcurl in the same process doing the same upload to the same sink: a PUT in chunked coding
// whose body comes from memory through its read callback, one chunk per callback of at most
// the upload buffer size, which is set to our piece size. A new handle, and so a new
// connection, per upload, as ours connects per upload.
struct CurlSource {
    size_t sent = 0;
    static size_t Read(char* buf, size_t size, size_t count, void* user)
    {
        CurlSource* src = (CurlSource*)user;
        size_t n = std::min(size * count, uploadSize - src->sent);
        memcpy(buf, Payload().data() + src->sent, n);
        src->sent += n;
        return n;
    }
    static size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }
};

bool CurlUpload(const std::string& url, long buffer)
{
    CURL* h = curl_easy_init();
    curl_slist* head = curl_slist_append(nullptr, "Transfer-Encoding: chunked");
    head = curl_slist_append(head, "Expect:");
    head = curl_slist_append(head, "Content-Type: application/octet-stream");
    CurlSource src;
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, head);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, CurlSource::Read);
    curl_easy_setopt(h, CURLOPT_READDATA, &src);
    curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, buffer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, CurlSource::Discard);
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    bool ok = curl_easy_perform(h) == CURLE_OK && src.sent == uploadSize;
    curl_easy_cleanup(h);
    curl_slist_free_all(head);
    return ok;
}

void HttpPutLibcurl(benchmark::State& state)
{
    Sink& sink = TheSink();
    Payload();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::string url = "http://127.0.0.1:" + std::to_string(sink.port) + "/upload";
    for (auto _ : state) Check(state, sink, CurlUpload(url, (long)state.range(0)));
    curl_global_cleanup();
    state.SetBytesProcessed((int64_t)(state.iterations() * uploadSize));
    state.counters["chunk_bytes"] = (double)uploadSize / (double)sink.lastChunks;
}
BENCHMARK(HttpPutLibcurl)->ArgNames({"buffer"})->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
