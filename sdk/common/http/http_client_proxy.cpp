// The CONNECT tunnel through an HTTP proxy, with Basic proxy credentials after a 407.
#include <cstdio>
#include <cstring>

#include "sdk/common/http/http_auth.h"
#include "sdk/common/http/http_client_impl.h"
#include "sdk/common/http/httplib_parser.h"

void HTTPClient::NextProxy()
{
    proxy = proxy->next;
    StartConnect();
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
        state.Move(HTTPClientState::Connecting);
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
        state.Move(HTTPClientState::Reconnecting);
        socket->Shutdown();
        return;
    }
    socket->Shutdown();
}
