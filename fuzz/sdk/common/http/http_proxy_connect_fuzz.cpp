// The CONNECT tunnel through system proxies, over scripted sockets: the proxies' and the
// server's answers come from the input, one per request the client sends.
//
// Input: byte 0 flags: bit 0 the proxies have credentials, bit 1 the server is an IPv6 address,
// bit 2 a second proxy follows the first, bit 3 https; then the answers, separated by 0xFF.
//
// Checked: a connection to a proxy starts with exactly the CONNECT request for the server, with
// Proxy-Authorization (Basic, user and password) only on the connection after a first 407 to a
// proxy with credentials; after any other answer but 2xx nothing more goes to that proxy
// connection; requests through a tunnel or to the server carry no proxy credentials; the user
// hears of a connection only through a tunnel that was answered 2xx or directly.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/sdk/common/http/http_fuzz_client.h"
#include "sdk/common/text/base64.h"
#include "sdk/common/http/httplib_parser.h"

namespace {

const char kUser[] = "proxy user";
const char kPassword[] = "p@ss:word";
const char* const kProxies[] = {"127.0.0.9", "127.0.0.10"};
const u16 kPorts[] = {3128, 8080};

PlatformProxy Proxy(int i, bool credentials)
{
    PlatformProxy p;
    p.type = PlatformProxyType::http;
    p.host = kProxies[i];
    p.port = kPorts[i];
    if (credentials) {
        p.user = kUser;
        p.password = kPassword;
    }
    return p;
}

// The status code of a complete answer head, else 0.
int Code(const std::string& answer)
{
    HTTPLib::HTTPParser p;
    p.ReadRequestLine((const byte*)answer.data(), answer.size(), nullptr);
    if (p.result != HTTPLib::HTTPParser::RESULT_COMPLETE || p.method) return 0;
    return p.status->code;
}

std::string Basic(const char* user, const char* password)
{
    std::string plain = std::string(user) + ":" + password;
    std::string text(4 * ((plain.size() + 2) / 3) + 1, 0);
    text.resize((size_t)base64_encode((const byte*)plain.data(), text.data(), (int)plain.size()));
    return "Basic " + text;
}

class TunnelCheck {
public:
    TunnelCheck(std::string authority, bool credentials) : authority(std::move(authority)), credentials(credentials) {}

    void Socket(FakeSocket* s)
    {
        proxyIndex = -1;
        for (int i = 0; i < 2; i++)
            if (s->address == std::string(kProxies[i]) + ":" + std::to_string(kPorts[i])) proxyIndex = i;
        // Credentials go to the proxy that asked for them, on the connection right after.
        withCredentials = proxyIndex >= 0 && proxyIndex == askedBy;
        askedBy = -1;
        state = proxyIndex >= 0 ? AwaitConnect : Open;
        if (proxyIndex < 0) connectsAllowed++;
    }

    void Request(const FuzzRequest& r)
    {
        if (state == Closed) abort();
        if (state == AwaitConnect) {
            std::string expected = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
            if (withCredentials) expected += "Proxy-Authorization: " + Basic(kUser, kPassword) + "\r\n";
            if (r.head != expected + "\r\n") abort();
            state = ConnectSent;
            return;
        }
        if (!r.Values("Proxy-Authorization").empty() || r.head.compare(0, 4, "GET ") != 0) abort();
    }

    void Answer(const std::string& answer)
    {
        if (state != ConnectSent) return;
        int code = Code(answer);
        if (code >= 200 && code <= 299) {
            state = Open;
            connectsAllowed++;
            return;
        }
        if (code == 407 && credentials && !withCredentials) askedBy = proxyIndex;
        state = Closed;
    }

    int connectsAllowed = 0;

private:
    enum { AwaitConnect, ConnectSent, Open, Closed };
    std::string authority;
    bool credentials;
    int proxyIndex = -1;
    int askedBy = -1;
    bool withCredentials = false;
    int state = Open;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 8192) return 0;
    bool credentials = data[0] & 1, ipv6 = data[0] & 2, twoProxies = data[0] & 4, tls = data[0] & 8;

    IoMux* mux = FuzzLoop();
    std::vector<PlatformProxy> proxies{Proxy(0, credentials)};
    if (twoProxies) proxies.push_back(Proxy(1, credentials));
    PlatformSetProxies(proxies);
    FuzzLog log;
    FakeSocketProvider provider;
    FuzzHttpUser user;
    user.resource = "/r";
    IHTTPClient* client = IHTTPClient::Create(mux, &provider, nullptr, &user, &log, nullptr, nullptr);
    std::string authority = ipv6 ? "[2001:db8::1]:8443" : "192.0.2.1:8080";
    client->Connect(((tls ? "https://" : "http://") + authority + "/r").c_str(), nullptr, nullptr, 0);

    TunnelCheck check(authority, credentials);
    ScriptedPeer peer;
    peer.onSocket = [&](FakeSocket* s) { check.Socket(s); };
    peer.onRequest = [&](FakeSocket*, const FuzzRequest& r) { check.Request(r); };
    peer.onAnswer = [&](FakeSocket*, const std::string& answer) { check.Answer(answer); };
    peer.Run(mux, provider, user, client, FuzzAnswers(data + 1, size - 1));
    if (user.connects > check.connectsAllowed) abort();
    delete client;
    PlatformSetProxies({});
    return 0;
}
