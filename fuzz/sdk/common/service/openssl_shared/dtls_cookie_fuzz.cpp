// The DTLS cookie check of server instances: a ClientHello from any peer reaches the cookie
// callbacks through OpenSSL. The server may answer a hello with a ServerHello only when it
// carries the cookie made for the peer's session key (an HMAC under a secret of this process).
//
// Byte 0 picks the mode, then comes the server's session key (up to a newline). Bit 0 clear:
// the rest is a datagram as any peer may send it (after a real client's first hello with bit
// 1); without the secret no cookie can be right. Bit 0 set: a real client's second ClientHello,
// carrying the cookie of session key "192.0.2.7:5000", is changed by the rest (pairs of a
// position, two bytes, and a byte to XOR in) and follows the first.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sdk/common/service/openssl_shared/ssl.h"
#include "test/sdk/common/service/openssl_shared/ssl_pair.h"

namespace {

const char kCookieKey[] = "192.0.2.7:5000";

// A record header of 13 bytes, a handshake header of 12, version 2, random 32.
constexpr size_t kSessionIdAt = 13 + 12 + 2 + 32;

ISSLSocketContext* Context()
{
    static ISSLSocketContext* context = [] {
        ISSLSocketContext* c = GetSSLProvider()->CreateSSLSocketContext(nullptr);
        c->SetDTLS(true);
        std::string pem = SelfSigned();
        c->SetServerCertificate((const byte*)pem.data(), pem.size(), nullptr);
        c->SetClientCertificate((const byte*)pem.data(), pem.size(), nullptr);
        return c;
    }();
    return context;
}

// The cookie of a ClientHello datagram; false when it has none where a hello keeps it.
bool CookieOf(const std::vector<byte>& hello, std::vector<byte>* cookie)
{
    if (hello.size() <= kSessionIdAt || hello[0] != 22 || hello[13] != 1) return false;
    size_t at = kSessionIdAt + 1 + hello[kSessionIdAt];
    if (at >= hello.size() || at + 1 + hello[at] > hello.size()) return false;
    cookie->assign(hello.begin() + (long)at + 1, hello.begin() + (long)(at + 1 + hello[at]));
    return true;
}

// The two ClientHellos of a real client, the second with the cookie that a server with the
// cookie's key sent back.
struct Hellos {
    std::vector<byte> first, second, cookie;
};

const Hellos& RealHellos()
{
    static Hellos h;
    if (h.first.empty()) {
        std::unique_ptr<ISSLInstance> client(GetSSLProvider()->CreateSSLInstance(nullptr, false, "s", Context(), nullptr));
        std::unique_ptr<ISSLInstance> server(GetSSLProvider()->CreateSSLInstance(nullptr, true, kCookieKey, Context(), nullptr));
        client->Handshake();
        h.first = TakeEncoded(client.get());
        server->WriteEncoded(h.first.data(), h.first.size());
        server->Handshake();
        std::vector<byte> verify = TakeEncoded(server.get());
        client->WriteEncoded(verify.data(), verify.size());
        client->Handshake();
        h.second = TakeEncoded(client.get());
        if (!CookieOf(h.second, &h.cookie) || h.cookie.empty()) abort();
    }
    return h;
}

// Whether the server's answer holds a ServerHello.
bool AnswersHello(const std::vector<byte>& out)
{
    for (size_t at = 0; at + 13 <= out.size();) {
        size_t len = (size_t)out[at + 11] << 8 | out[at + 12];
        if (out[at] == 22 && at + 13 < out.size() && out[at + 13] == 2) return true;
        at += 13 + len;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    size_t at = 1;
    std::string key;
    for (; at < size && data[at] != '\n'; at++)
        if (data[at]) key += (char)data[at];
    at++;

    const Hellos& real = RealHellos();
    std::vector<byte> datagram;
    if (data[0] & 1) {
        datagram = real.second;
        for (; at + 3 <= size; at += 3) {
            size_t pos = ((size_t)data[at] << 8 | data[at + 1]) % datagram.size();
            datagram[pos] ^= data[at + 2];
        }
    }
    else if (at < size) {
        datagram.assign(data + at, data + size);
    }
    if (datagram.empty()) return 0;

    std::unique_ptr<ISSLInstance> server(GetSSLProvider()->CreateSSLInstance(nullptr, true, key.c_str(), Context(), nullptr));
    if (!server) abort();
    // The client's first hello, answered with a cookie request, comes first (bit 1 for a raw
    // datagram), as it would from a real client.
    if ((data[0] & 1) || (data[0] & 2)) {
        server->WriteEncoded(real.first.data(), real.first.size());
        server->Handshake();
        if (AnswersHello(TakeEncoded(server.get()))) abort();
    }
    server->WriteEncoded(datagram.data(), datagram.size());
    server->Handshake();
    if (AnswersHello(TakeEncoded(server.get()))) {
        // Only the cookie made for this very key opens the way.
        std::vector<byte> sent;
        if (!(data[0] & 1) || key != kCookieKey || !CookieOf(datagram, &sent) || sent != real.cookie) abort();
    }
    return 0;
}
