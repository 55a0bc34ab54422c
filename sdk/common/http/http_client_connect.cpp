// Connecting: the URL, system proxies and their CONNECT tunnels, name lookups with one retry at
// another address, the socket's end, shutdown and reconnect.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "sdk/common/http/http_client_impl.h"
#include "sdk/common/http/httplib_parser.h"
#include "sdk/common/http/url.h"
#include "sdk/common/log/debug_assert.h"
#include "sdk/common/socket/socket_fd.h"
#include "sdk/common/text/str_hex.h"
#include "sdk/common/text/str_ip.h"

namespace {

// Copies an address literal without its brackets; false when it does not fit.
bool CopyAddress(char* out, size_t size, const char* begin, size_t len)
{
    if (len >= 2 && begin[0] == '[' && begin[len - 1] == ']') {
        begin++;
        len -= 2;
    }
    if (len == 0 || len >= size) return false;
    memcpy(out, begin, len);
    out[len] = 0;
    return true;
}

std::string Span(const UrlSpan& s)
{
    return s.present() ? std::string(s.begin, s.length()) : std::string();
}

}  // namespace

bool HTTPClientIsAddressText(const char* text)
{
    const char* end = text;
    str::text_to_ip(text, &end, nullptr);
    return end != text && *end == 0;
}

void HTTPClient::Connect(const char* url, const char* u, const char* pwd, int methods)
{
    UrlParts parts;
    bool parsed = url && *url && UrlParse(&parts, url);
    // A user name given is masked as the URL's user information is.
    Log("Connect address:%s user:%s pwd:%08x authMethods:%i", UrlForLog(url).c_str(), u && *u ? "****" : "",
        SocketLogId(pwd), methods);
    if (!state.Is(HTTPClientState::Offline)) ASSERT("Called HTTPClient::Connect() while client is not offline");
    if (!url) ASSERT("HTTPClient::Connect() called with address == nullptr");
    if (!*url) ASSERT("HTTPClient::Connect() called with empty address string");

    host.clear();
    hostAddr[0] = proxyAddr[0] = 0;
    userName = u && *u ? u : "";
    password = pwd && *pwd ? pwd : "";
    authMethods = methods;
    // Only http and https: another scheme ("htp", "ftp") is no plain HTTP.
    bool http = !parts.scheme.present() ||
                (parts.scheme.length() == 4 && !strncasecmp(parts.scheme.begin, "http", 4)) ||
                (parts.scheme.length() == 5 && !strncasecmp(parts.scheme.begin, "https", 5));
    if (!parsed || !http || (!parts.addressHost.present() && !parts.nameHost.length())) {
        reason = HTTP_ADDRESS_INVALID;
        Shutdown();
        return;
    }
    if (userName.empty() && parts.user.length()) {
        userName = Span(parts.user);
        userName.resize((size_t)str::url_decode_inplace(userName.data()));
    }
    if (password.empty() && parts.password.length()) {
        password = Span(parts.password);
        password.resize((size_t)str::url_decode_inplace(password.data()));
    }
    tls = parts.scheme.length() == 5 && (parts.scheme.begin[4] == 's' || parts.scheme.begin[4] == 'S');
    port = tls ? 443 : 80;
    if (parts.port.length()) {
        unsigned value = 0;
        for (const char* p = parts.port.begin; p < parts.port.end && value <= 0xFFFF; p++) value = value * 10 + (unsigned)(*p - '0');
        if (value == 0 || value > 0xFFFF) {
            reason = HTTP_ADDRESS_INVALID;
            Shutdown();
            return;
        }
        port = (u16)value;
    }
    if (parts.addressHost.present()) {
        if (!CopyAddress(hostAddr, sizeof(hostAddr), parts.addressHost.begin, parts.addressHost.length())) {
            reason = HTTP_ADDRESS_INVALID;
            Shutdown();
            return;
        }
        host = hostAddr;
    }
    else {
        host = Span(parts.nameHost);
    }
    // The name goes into the Host field and to the resolver: no blank or control character.
    for (char c : host) {
        if ((unsigned char)c <= ' ' || c == 0x7F) {
            reason = HTTP_ADDRESS_INVALID;
            Shutdown();
            return;
        }
    }
    if (proxies) {
        HTTPProxy::DeleteList(proxies);
        delete proxies;
    }
    proxies = INetwork::GetHTTPProxies(url);
    proxy = proxies->first;
    StartConnect();
}

const char* HTTPClient::HostInUse()
{
    return proxy ? proxy->host : host.c_str();
}

u16 HTTPClient::PortInUse()
{
    if (proxy) return proxy->port ? proxy->port : 80;
    return port;
}

void HTTPClient::StartConnect()
{
    while (proxy && proxy->type != HTTP_PROXY_HTTP && proxy->type != HTTP_PROXY_HTTPS) proxy = proxy->next;
    proxyAuthAttempted = false;
    proxyAddr[0] = 0;
    if (proxy && HTTPClientIsAddressText(proxy->host) &&
        !CopyAddress(proxyAddr, sizeof(proxyAddr), proxy->host, strlen(proxy->host))) {
        // An address literal that does not fit: this entry cannot be used.
        NextProxy();
        return;
    }
    if (AddressInUse()[0]) {
        addressLiteralOrRetried = true;
        ConnectSocket();
        return;
    }
    addressLiteralOrRetried = false;
    if (!dns) dns = IDns::Create(iomux);
    ResolveHost();
}

void HTTPClient::ResolveHost()
{
    reason = HTTP_SHUTDOWN_NORMAL;
    state.Move(HTTPClientState::Resolving);
    ArmTimeout();
    dns->GetHostByName(HostInUse(), this, log, 5000, 0, PortInUse(), nullptr);
}

void HTTPClient::DnsGetHostByNameResult(const char* address, bool)
{
    StopTimer();
    if (state.Is(HTTPClientState::ShuttingDown)) {
        FinishShutdown();
        return;
    }
    state.Move(HTTPClientState::Connecting);
    if (address && CopyAddress(AddressInUse(), addressBufferSize, address, strlen(address))) {
        ConnectSocket();
        return;
    }
    if (proxy) {
        NextProxy();
        return;
    }
    reason = HTTP_ADDRESS_INVALID;
    Shutdown();
}

void HTTPClient::ConnectSocket()
{
    reason = HTTP_SHUTDOWN_NORMAL;
    const char* addr = AddressInUse();
    bool ipv6 = strchr(addr, ':') != nullptr;
    ISocketProvider* provider = proxy || !tls ? tcpProvider : tlsProvider;
    if (!provider) {
        reason = HTTP_CONNECT_FAILED;
        Shutdown();
        return;
    }
    char text[addressBufferSize + 16];
    snprintf(text, sizeof(text), ipv6 ? "[%s]:%u" : "%s:%u", addr, (unsigned)PortInUse());
    body.Move(HTTPBodyState::None);
    state.Move(proxy ? HTTPClientState::ConnectingProxy : HTTPClientState::Connecting);
    socketLog.Sync();
    socketRecvPending = false;
    socket = provider->CreateSocket(iomux, this, &socketLog, ipv6, tlsContext);
    ArmTimeout();
    // Last: nothing of the client is touched after the socket has its connect.
    socket->Connect(text, host.c_str());
}

void HTTPClient::SocketConnectComplete(ISocket*)
{
    // Shut down while connecting: the socket's close ends it, nothing is reported before.
    if (state.In(HTTPClientState::ShuttingDown, HTTPClientState::ConnectTimedOut, HTTPClientState::Reconnecting))
        return;
    StopTimer();
    connected = true;
    authAttempted = bodyWithheld = authorizationComplete = false;
    contentLengthToSend = remainingToSend = remainingToRecv = 0;
    delivered = 0;
    chunkLineLen = 0;
    readUntilClose = false;
    FreeParkedBody();
    digest.Reset();
    chunkedTransfer = chunkedRequest = false;
    lastResult = 0;
    responseCode = 0;
    responseDescription.clear();
    sendsInFlight = sendResultsOwed = 0;
    SetPending(nullptr, 0);
    userBuf = nullptr;
    delete parser;
    parser = new HTTPLib::HTTPParser();
    if (state.Is(HTTPClientState::ConnectingProxy)) {
        SendConnectRequest();
        return;
    }
    Connected();
}

void HTTPClient::SocketUpgradeToTLSComplete(ISocket* s)
{
    SocketConnectComplete(s);
}

void HTTPClient::Connected()
{
    state.Move(HTTPClientState::Connected);
    Log("HTTPClientConnectComplete");
    user->HTTPClientConnectComplete(this);
}

