// TURN over TCP through an HTTP proxy: the proxy the system names for the server, the CONNECT
// request that opens the tunnel to the server, and the proxy's answer (a 407 is answered once
// with the proxy's Basic credentials on a new connection).
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "media/session/media_channel.h"
#include "media/session/server_list.h"
#include "sdk/common/dns/network.h"
#include "sdk/common/http/http_auth.h"
#include "sdk/common/http/http_connect_request.h"
#include "sdk/common/log/instance_log.h"

#define LOG(...) InstanceLogPrintf(logger, MEDIA_CHANNEL_LOG_FLAG, __VA_ARGS__)

namespace {

// An HTTP or HTTPS proxy whose host is a name or an address of the interface's family.
bool usableProxy(const HTTPProxy* p, bool ipv6)
{
    if (p->type != HTTP_PROXY_HTTP && p->type != HTTP_PROXY_HTTPS) return false;
    bool v6Literal = strchr(p->host, ':') != nullptr;
    in_addr v4;
    bool v4Literal = inet_pton(AF_INET, p->host, &v4) == 1;
    return ipv6 ? !v4Literal : !v6Literal;
}

HTTPProxy* nextProxy(vstd::list<HTTPProxy>* list, HTTPProxy* after, bool ipv6)
{
    HTTPProxy* p = after ? after->next : list->first;
    while (p && !usableProxy(p, ipv6)) p = p->next;
    return p;
}

} // namespace

// Called with the answer of server k's lookup when it goes over TCP; true when a new lookup
// has taken the slot (the proxy's name, or the server's own once no proxy is left).
bool MediaChannel::lookForProxy(int k)
{
    TurnServer& t = turnServer[k];
    if (t.direct) return false;
    bool again = !t.tunnelHost.empty();
    if (!proxies) {
        char url[300];
        snprintf(url, sizeof url, "%s://%s", "http", t.host);
        proxies = INetwork::GetHTTPProxies(url);
    }
    HTTPProxy*& proxy = t.proxy;
    if (!again) proxy = nextProxy(proxies, nullptr, ipv6);
    else if (proxy) proxy = nextProxy(proxies, proxy, ipv6);
    int timeout = stunSlowFlag ? 3000 : 1000;
    unsigned family = ipv6 ? DNS_IPV6_ONLY : DNS_IPV4_ONLY;
    if (!proxy && !again) return false;
    if (!again) {
        t.tunnelHost = t.host;
        t.tunnelPort = t.port ? t.port : SERVER_DEFAULT_PORT;
    }
    free(t.host);
    free(t.address);
    if (!proxy) {
        // No proxy left: the server's own name again, used directly.
        t.host = strdup(t.tunnelHost.c_str());
        t.address = strdup(t.host);
        t.port = t.tunnelPort;
        t.tunnelHost.clear();
        t.tunnelPort = 0;
        t.direct = true;
        startLookup(ICE_STUN_SERVERS + k, t.host, t.port, timeout, family);
        return true;
    }
    t.host = strdup(proxy->host);
    t.address = strdup(proxy->host);
    t.port = proxy->port ? proxy->port : 80;
    LOG("(%p) Turn%d tunnel (%p) %s:%d %d,%s", (void*)this, k + 1, (void*)proxy, t.host, t.port, t.tcp,
        ipv6 ? "IPv6" : "IPv4");
    startLookup(ICE_STUN_SERVERS + k, t.host, t.port, timeout, 0);
    return true;
}

void MediaChannel::sendTunnelRequest(ISocket* socket)
{
    const TurnServer& t = turnServer[0];
    const HTTPProxy* proxy = t.proxy;
    std::string credentials;
    if (proxyCredentials && proxy && proxy->user)
        credentials = HTTPBasicCredentials(proxy->user, proxy->password ? proxy->password : "");
    LOG("MediaChannel(%p)::SocketConnectComplete connect tunnel %s:%u%s", (void*)this, t.tunnelHost.c_str(),
        t.tunnelPort, credentials.empty() ? "" : " with credentials");
    std::string request =
        HTTPConnectRequest(t.tunnelHost.c_str(), t.tunnelPort, credentials.empty() ? nullptr : credentials.c_str(), true);
    socket->Send(request.data(), request.size());
}

// The proxy's answer on a TURN connection; false when the connection is over.
bool MediaChannel::tunnelAnswered(ISocket* socket, TurnTcpEvent event, const byte* head, size_t len, unsigned status)
{
    bool rtpConnection = socket == turnTcp;
    if (event == TurnTcpEvent::TunnelOpen) {
        LOG("MediaChannel(%p)::SocketRecvResult connect tunnel response %u", (void*)this, status);
        if (rtpConnection) turnRtp->startAllocation(0x11000180 | (stunSlowFlag ? 0x80000 : 0));
        else turnRtcp->startAllocation(0x11000800 | (stunSlowFlag ? 0x80000 : 0));
        return true;
    }
    const HTTPProxy* proxy = turnServer[0].proxy;
    if (event == TurnTcpEvent::TunnelAuth && !proxyCredentials && proxy && proxy->user) {
        LOG("MediaChannel(%p)::SocketRecvResult connect tunnel response %u: again with credentials", (void*)this,
            status);
        proxyCredentials = true;
        retryTunnel(socket);
        return false;
    }
    LOG("MediaChannel(%p)::SocketRecvResult unexpected tunnel response %.*s", (void*)this, (int)len, (const char*)head);
    socket->Shutdown();
    return false;
}

// The proxy ends the connection that got its 407: a new one to the same proxy takes its place
// while the client still waits for its connection.
void MediaChannel::retryTunnel(ISocket* socket)
{
    ISocket** member = socket == turnTcp ? &turnTcp : &turnTcpRtcp;
    retired.push_back(socket);
    socket->Shutdown();
    *member = tcp->CreateSocket(loop, this, logger, ipv6, nullptr);
    connectTurnTcp(*member, 0);
}
