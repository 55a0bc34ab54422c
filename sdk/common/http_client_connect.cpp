// Connecting: the URL, system proxies and their CONNECT tunnels, name lookups with one retry at
// another address, the socket's end, shutdown and reconnect.
#include <cstdio>
#include <cstring>

#include "sdk/common/debug_assert.h"
#include "sdk/common/http_auth.h"
#include "sdk/common/http_client_impl.h"
#include "sdk/common/httplib_parser.h"
#include "sdk/common/socket_fd.h"
#include "sdk/common/str_hex.h"
#include "sdk/common/str_ip.h"
#include "sdk/common/url.h"

namespace {

// The whole text is an IP address (brackets allowed).
bool IsAddressText(const char* text)
{
    const char* end = text;
    str::text_to_ip(text, &end, nullptr);
    return end != text && *end == 0;
}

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

// The URL for the log: a password in it is replaced.
std::string LoggedUrl(const char* url, const UrlParts& parts, bool parsed)
{
    if (!parsed || !parts.password.present()) return url;
    std::string text(url);
    size_t at = (size_t)(parts.password.begin - url);
    text.replace(at, parts.password.length(), "****");
    return text;
}

}  // namespace

void HTTPClient::Connect(const char* url, const char* u, const char* pwd, int methods)
{
    UrlParts parts;
    bool parsed = url && *url && UrlParse(&parts, url);
    Log("Connect address:%s user:%s pwd:%08x authMethods:%i", url ? LoggedUrl(url, parts, parsed).c_str() : "(null)",
        u ? u : "", SocketLogId(pwd), methods);
    if (state != ST_OFFLINE) ASSERT("Called HTTPClient::Connect() while client is not offline");
    if (!url) ASSERT("HTTPClient::Connect() called with address == nullptr");
    if (!*url) ASSERT("HTTPClient::Connect() called with empty address string");

    host.clear();
    hostAddr[0] = proxyAddr[0] = 0;
    userName = u && *u ? u : "";
    password = pwd && *pwd ? pwd : "";
    authMethods = methods;
    if (!parsed || (!parts.addressHost.present() && !parts.nameHost.length())) {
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
    if (proxy && IsAddressText(proxy->host) &&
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

void HTTPClient::NextProxy()
{
    proxy = proxy->next;
    StartConnect();
}

void HTTPClient::ResolveHost()
{
    reason = HTTP_SHUTDOWN_NORMAL;
    state = ST_RESOLVING;
    dns->GetHostByName(HostInUse(), this, log, 5000, 0, PortInUse(), nullptr);
    ArmTimeout();
}

void HTTPClient::DnsGetHostByNameResult(const char* address, bool)
{
    StopTimer();
    if (state == ST_SHUTTING_DOWN) {
        FinishShutdown();
        return;
    }
    state = ST_CONNECTING;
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
    state = proxy ? ST_CONNECTING_PROXY : ST_CONNECTING;
    socketLog.Sync();
    socketRecvPending = false;
    socket = provider->CreateSocket(iomux, this, &socketLog, ipv6, tlsContext);
    socket->Connect(text, host.c_str());
    ArmTimeout();
}

void HTTPClient::SocketConnectComplete(ISocket*)
{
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
    sendsInFlight = 0;
    SetPending(nullptr, 0);
    userBuf = nullptr;
    delete parser;
    parser = new HTTPLib::HTTPParser();
    if (state == ST_CONNECTING_PROXY) {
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
    state = ST_CONNECTED;
    Log("HTTPClientConnectComplete");
    user->HTTPClientConnectComplete(this);
}

void HTTPClient::SendConnectRequest()
{
    char target[addressBufferSize + 16];
    bool v6 = strchr(host.c_str(), ':') != nullptr;
    std::string authority = (v6 ? "[" + host + "]" : host);
    snprintf(target, sizeof(target), ":%u", (unsigned)port);
    authority += target;
    std::string request = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
    if (proxyAuthAttempted) request += "Proxy-Authorization: " + HTTPBasicCredentials(proxy->user, proxy->password) + "\r\n";
    request += "\r\n";
    sendsInFlight++;
    if (proxyAuthAttempted) socketLog.Mute();
    socket->Send(request.data(), request.size());
    socketLog.Sync();
    ReceiveHead();
}

void HTTPClient::ProxyAnswer()
{
    int code = parser->status->code;
    if (code >= 200 && code <= 299) {
        state = ST_CONNECTING;
        authAttempted = false;
        if (!tls) {
            Connected();
            return;
        }
        if (!tlsProvider) {
            reason = HTTP_CONNECT_FAILED;
            socket->Shutdown();
            return;
        }
        socket = tlsProvider->UpgradeToTLSSocket(socket, iomux, this, &socketLog, nullptr);
        return;
    }
    if (code == 407 && !proxyAuthAttempted && proxy->user && proxy->password) {
        // Proxies commonly close the connection after 407, and its body would stand before the
        // next answer: the request with credentials goes out on a new connection.
        proxyAuthAttempted = true;
        state = ST_RECONNECTING;
        socket->Shutdown();
        return;
    }
    socket->Shutdown();
}

void HTTPClient::SocketShutdown(ISocket*, shutdownReason socketReason)
{
    StopTimer();
    bool timedOut = connectTimedOut;
    connectTimedOut = false;
    connected = false;
    if (reason == HTTP_SHUTDOWN_NORMAL) {
        switch (socketReason) {
        case SOCKET_SHUTDOWN_NORMAL:
        case SOCKET_SHUTDOWN_CLOSED_BY_PEER: reason = HTTP_SHUTDOWN_NORMAL; break;
        case SOCKET_SHUTDOWN_SOCKET_ERROR: reason = HTTP_SOCKET_LOST; break;
        case SOCKET_SHUTDOWN_INVALID_ADDRESS: reason = HTTP_ADDRESS_INVALID; break;
        case SOCKET_SHUTDOWN_OPEN_FAILED:
        case SOCKET_SHUTDOWN_TLS_FAILED: reason = HTTP_SOCKET_ERROR; break;
        case SOCKET_SHUTDOWN_CONNECT_FAILED: reason = HTTP_CONNECT_FAILED; break;
        case SOCKET_SHUTDOWN_CONNECTION_REFUSED: reason = HTTP_CONNECTION_REFUSED; break;
        default:
            InstanceLogPrintf(log, HTTP_CLIENT_LOG_FLAG, "HTTPClient::SocketShutdown(): recevied unexpected shutdownReason %u",
                              (unsigned)socketReason);
            break;
        }
    }
    delete socket;
    socket = nullptr;
    socketRecvPending = false;
    if (AddressInUse()[0] && (timedOut || state == ST_CONNECTING || state == ST_CONNECTING_PROXY) && ConnectFailed())
        return;
    if (state == ST_RECONNECTING) {
        state = ST_OFFLINE;
        ReturnUserBuffer();
        ConnectSocket();
        return;
    }
    FinishShutdown();
}

bool HTTPClient::ConnectFailed()
{
    const char* name = HostInUse();
    char* addr = AddressInUse();
    if (!IsAddressText(name) && dns) {
        InstanceLogPrintf(log, HTTP_CLIENT_LOG_FLAG,
                          "HTTPClient::SocketShutdown(%08xm %08x): invalidating IP address %s (port %u) for host %s.",
                          SocketLogId(this), SocketLogId(user), addr, (unsigned)PortInUse(), name);
        dns->UnsuitableAddress(name, log, addr, PortInUse(), nullptr);
        if (!addressLiteralOrRetried) {
            addressLiteralOrRetried = true;
            ResolveHost();
            return true;
        }
    }
    if (proxy) {
        NextProxy();
        return true;
    }
    return false;
}

void HTTPClient::Shutdown()
{
    if (state == ST_SHUTTING_DOWN) return;
    StopTimer();
    Log("Shutdown");
    if (socket) {
        state = ST_SHUTTING_DOWN;
        socket->Shutdown();
        return;
    }
    if (state == ST_RESOLVING) {
        state = ST_SHUTTING_DOWN;
        return;
    }
    FinishShutdown();
}

void HTTPClient::FinishShutdown()
{
    int was = state;
    state = ST_SHUTTING_DOWN;
    if (draining) {
        EndDrain();
        was = state;
        state = ST_SHUTTING_DOWN;
    }
    if (userBuf && was == ST_BODY && readUntilClose) {
        byte* buf = userBuf;
        size_t n = delivered;
        userBuf = nullptr;
        delivered = 0;
        customFields.clear();
        LogReceived(buf, n, true);
        user->HTTPClientRecvResult(this, buf, n, true);
    }
    ReturnUserBuffer();
    state = ST_OFFLINE;
    Log("HTTPClientShutdown reason:%s", HTTPShutdownReasonName(reason));
    user->HTTPClientShutdown(this, reason);
}

void HTTPClient::ReturnUserBuffer()
{
    if (!userBuf) return;
    byte* buf = userBuf;
    userBuf = nullptr;
    delivered = 0;
    Log("UserHTTPClientRecvCanceled");
    user->HTTPClientRecvCanceled(this, buf);
}

void HTTPClient::Reconnect()
{
    if (socket) {
        state = ST_RECONNECTING;
        socket->Shutdown();
        return;
    }
    if (AddressInUse()[0]) ConnectSocket();
    else StartConnect();
}
