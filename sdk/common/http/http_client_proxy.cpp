// The CONNECT tunnel through an HTTP proxy, with Basic proxy credentials after a 407.
#include "sdk/common/http/http_auth.h"
#include "sdk/common/http/http_client_impl.h"
#include "sdk/common/http/http_connect_request.h"
#include "sdk/common/http/httplib_parser.h"

void HTTPClient::NextProxy()
{
    proxy = proxy->next;
    StartConnect();
}

void HTTPClient::SendConnectRequest()
{
    std::string credentials = proxyAuthAttempted ? HTTPBasicCredentials(proxy->user, proxy->password) : std::string();
    std::string request =
        HTTPConnectRequest(host.c_str(), port, proxyAuthAttempted ? credentials.c_str() : nullptr, false);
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
