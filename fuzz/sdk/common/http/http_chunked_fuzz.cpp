// Response bytes through the HTTP client's receive path, over a scripted socket: a head (or a
// fixed chunked head) and a body in pieces of varying size, read with buffers of varying size.
// What the client makes of the bytes must not depend on how they are split on the way. Then the
// same bytes as a request body, sent chunked in pieces by one client, must come out of another.
//
// Input: byte 0 the user's buffer size (1 to 256), byte 1 flags (bit 0 partial receives, bit 1
// prepend a chunked head, bits 2-7 the piece pattern), then the peer's bytes.
#include <cstdlib>
#include <string>

#include "fuzz/sdk/common/http/http_fuzz_client.h"

namespace {

const char kChunkedHead[] = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

struct Outcome {
    std::string body;
    bool completed;
    int reason;
    int responses;
};

bool CutOrBroken(int reason)
{
    return reason == HTTP_SOCKET_LOST || reason == HTTP_BYTE_STREAM_BROKEN;
}

// The same end and the same body. A transfer that fails may have delivered more or less of its
// body before, but never other bytes; and a close may come before the bytes that show the
// stream broken, or after them.
bool Agree(const Outcome& a, const Outcome& b)
{
    if (a.completed != b.completed || a.responses != b.responses) return false;
    if (a.reason != b.reason && !(CutOrBroken(a.reason) && CutOrBroken(b.reason))) return false;
    if (a.completed) return a.body == b.body;
    const std::string& shorter = a.body.size() < b.body.size() ? a.body : b.body;
    const std::string& longer = a.body.size() < b.body.size() ? b.body : a.body;
    return longer.compare(0, shorter.size(), shorter) == 0;
}

// Pieces of 1 to 23 bytes after the pattern; pattern 64 feeds everything at once.
size_t Piece(size_t i, unsigned pattern)
{
    return pattern == 64 ? std::string::npos : 1 + (i * 7 + pattern) % 23;
}

Outcome Receive(const std::string& input, size_t bufferSize, bool partial, unsigned pattern)
{
    IoMux* mux = FuzzLoop();
    FuzzLog log;
    FakeSocketProvider provider;
    FuzzHttpUser user;
    user.buffer.resize(bufferSize);
    user.partial = partial;
    IHTTPClient* client = IHTTPClient::Create(mux, &provider, nullptr, &user, &log, nullptr, nullptr);
    // One response only: redirects and challenges end the request, so that bytes after the
    // response are never read as the next one.
    client->SetAcceptedResults(0x18);
    client->Connect("http://127.0.0.1:8/", nullptr, nullptr, 0);
    Settle(mux, user.calls);
    for (size_t at = 0, i = 0; at < input.size() && !user.offline; i++) {
        size_t piece = Piece(i, pattern);
        provider.last->Feed(input.substr(at, piece));
        at += piece < input.size() - at ? piece : input.size() - at;
        Settle(mux, user.calls);
    }
    if (!user.offline) {
        provider.last->PeerClose();
        Settle(mux, user.calls);
    }
    if (!user.offline) {
        client->Shutdown();
        Settle(mux, user.calls);
    }
    if (!user.offline) abort();
    delete client;
    return {user.body, user.completed, user.reason, user.responses};
}

// Sends the body chunked, one Send per piece, and hands back what went out after the head.
class ChunkWriter : public UHTTPClient {
public:
    void HTTPClientConnectComplete(IHTTPClient* c) override
    {
        calls++;
        c->SetRequestType(1, "/", 0xFFFFFFFFu, nullptr);
        SendNext(c);
    }
    void HTTPClientShutdown(IHTTPClient*, int) override
    {
        calls++;
        offline = true;
    }
    void HTTPClientSendResult(IHTTPClient* c) override
    {
        calls++;
        if (at < body.size()) SendNext(c);
    }
    void HTTPClientRecvResult(IHTTPClient*, byte*, size_t, bool) override {}
    void HTTPClientRecvCanceled(IHTTPClient*, byte*) override {}
    void HTTPClientRequestComplete(IHTTPClient*) override {}

    std::string body;
    unsigned seed = 0;
    size_t at = 0;
    bool offline = false;
    int calls = 0;

private:
    void SendNext(IHTTPClient* c)
    {
        seed = seed * 1103515245u + 12345u;
        size_t n = (seed >> 16) % 300;  // empty pieces too, which must not end the body early
        if (n > body.size() - at) n = body.size() - at;
        const byte* p = (const byte*)body.data() + at;
        at += n;
        c->Send(n ? p : nullptr, n, at == body.size());
    }
};

std::string EncodeChunked(const std::string& body, unsigned seed)
{
    IoMux* mux = FuzzLoop();
    FuzzLog log;
    FakeSocketProvider provider;
    ChunkWriter writer;
    writer.body = body;
    writer.seed = seed;
    IHTTPClient* client = IHTTPClient::Create(mux, &provider, nullptr, &writer, &log, nullptr, nullptr);
    client->Connect("http://127.0.0.1:8/", nullptr, nullptr, 0);
    Settle(mux, writer.calls);
    std::string sent = provider.last ? provider.last->sent : std::string();
    client->Shutdown();
    Settle(mux, writer.calls);
    if (!writer.offline) abort();
    delete client;
    size_t head = sent.find("\r\n\r\n");
    if (head == std::string::npos) abort();
    return sent.substr(head + 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) return 0;
    size_t bufferSize = (size_t)data[0] + 1;
    bool partial = data[1] & 1;
    unsigned pattern = data[1] >> 2;
    std::string bytes((const char*)data + 2, size - 2);
    std::string input = (data[1] & 2) ? kChunkedHead + bytes : bytes;

    Outcome split = Receive(input, bufferSize, partial, pattern);
    Outcome whole = Receive(input, bufferSize, partial, 64);
    if (!Agree(split, whole)) abort();

    std::string encoded = EncodeChunked(bytes, data[0] | (unsigned)data[1] << 8);
    Outcome back = Receive(kChunkedHead + encoded, bufferSize, partial, pattern);
    if (!back.completed || back.body != bytes) abort();
    return 0;
}
