// From construction to gathering finished: the STUN and TURN server lists and their lookups,
// the port search, the DTLS initialization, the relay allocation and the local candidates.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "media/media.h"
#include "media/media_config.h"
#include "media/session/dns_request.h"
#include "media/session/media_channel.h"
#include "media/session/server_list.h"
#include "sdk/common/dns/dns.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/text/str_ip.h"

#define LOG(...) InstanceLogPrintf(logger, MEDIA_CHANNEL_LOG_FLAG, __VA_ARGS__)

namespace {

// Lookup slots: STUN servers 1 to 4, then TURN servers 1 and 2.
const int kTurnLookup = ICE_STUN_SERVERS;

// Process-wide order of two listed TURN servers.
bool startWithSecond = false;
bool secondListed = false;

const byte kZero[16] = {};

} // namespace

void MediaChannel::SwitchTurnServers()
{
    startWithSecond = secondListed;
}

void MediaChannel::startLookup(int index, const char* host, u16 port, int timeoutMs, unsigned flags)
{
    lookups[index] = new DnsRequest(host, dns, logger, timeoutMs, flags, port);
    lookups[index]->Start(&dnsTasks);
}

void MediaChannel::parseStunServers(const char* list)
{
    ServerEntry entries[ICE_STUN_SERVERS];
    ParseStunServerList(list, entries);
    for (int i = 0; i < ICE_STUN_SERVERS; i++) {
        if (entries[i].host.empty()) continue;
        free(stunNames[i]);
        stunNames[i] = strdup(entries[i].host.c_str());
        stun[i].name = stunNames[i];
        stun[i].port = entries[i].port;
        LOG("(%p) Stun%d %s:%d", (void*)this, i + 1, stunNames[i], entries[i].port);
        startLookup(i, stunNames[i], entries[i].port, 1000, ipv6 ? DNS_IPV6_ONLY : DNS_IPV4_ONLY);
    }
}

// The primary and the alternate TURN server: the first and the second listed, or the other
// way round while the process-wide order says so; one listed server is both.
void MediaChannel::parseTurnServers(const char* list)
{
    ServerEntry first, second;
    bool two = ParseTurnServerList(list, &first, &second);
    secondListed = two;
    bool swapped = startWithSecond && two;
    ServerEntry entries[2] = {swapped ? second : first, swapped ? first : (two ? second : first)};
    if (entries[0].host.empty()) return;
    for (int k = 0; k < 2; k++) {
        if (entries[k].host.empty()) continue;
        turnServer[k].host = strdup(entries[k].host.c_str());
        turnServer[k].address = strdup(entries[k].host.c_str());
        turnServer[k].port = entries[k].port;
        turnServer[k].tcp = entries[k].tcp;
        LOG("(%p) %s %s:%d %d,%s", (void*)this, k ? "TurnAlt" : "Turn", turnServer[k].host, turnServer[k].port,
            turnServer[k].tcp, ipv6 ? "IPv6" : "IPv4");
        startLookup(kTurnLookup + k, turnServer[k].host, turnServer[k].port, stunSlowFlag ? 3000 : 1000,
                    ipv6 ? DNS_IPV6_ONLY : DNS_IPV4_ONLY);
    }
    if (swapped) secondListed = false;
}

void MediaChannel::dnsRequestComplete(DnsRequest* l)
{
    int k = 0;
    while (k < lookupCount && lookups[k] != l) k++;
    if (k == lookupCount) return;
    const char* address = l->address;
    bool isIPv6 = l->isIPv6;
    LOG("MediaChannel(%p,%p)::dnsRequestComplete %s -> %s (%d)", (void*)this, (void*)l, l->name,
        address ? address : "NULL", isIPv6);
    bool usable = address && isIPv6 == ipv6;
    if (k < kTurnLookup) {
        if (usable) {
            free(stunNames[k]);
            stunNames[k] = strdup(address);
            stun[k].name = stunNames[k];
            const char* end = nullptr;
            u16 prefix = 0;
            memcpy(stun[k].addr, str::text_to_ip(address, &end, &prefix).b, 16);
        } else {
            stun[k].port = 0;
            if (!address) {
                char text[64];
                snprintf(text, sizeof text, "DNS name of STUN server %d could not be resolved", k + 1);
                raiseError(MEDIA_ERROR_DNS, text, "RTP");
            }
        }
    } else {
        TurnServer& t = turnServer[k - kTurnLookup];
        // A server over TCP goes through the system's HTTP proxy when there is one; its own
        // address counts only without. The proxy's name that does not resolve gives the next.
        bool proxyLookup = !t.tunnelHost.empty();
        if (!closing() && t.tcp && (!proxyLookup || !usable) && lookForProxy(k - kTurnLookup)) {
            delete l;
            return;
        }
        if (usable) {
            free(t.address);
            t.address = strdup(address);
            const char* end = nullptr;
            u16 prefix = 0;
            str::ip_addr a = str::text_to_ip(address, &end, &prefix);
            if (k == kTurnLookup) {
                memcpy(turnRtp->serverAddress, a.b, 16);
                turnRtp->serverPort = t.port;
            } else {
                memcpy(turnRtp->alternateServerAddress, a.b, 16);
                turnRtp->alternateServerPort = t.port;
            }
        } else {
            t.port = 0;
            if (!address && !ipv6) {
                char text[64];
                snprintf(text, sizeof text, "DNS name of TURN server %d could not be resolved", k - kTurnLookup + 1);
                raiseError(MEDIA_ERROR_DNS, text, "RTP");
            }
        }
    }
    lookups[k] = nullptr;
    delete l;
    if (!closing()) tryInitialized();
    else checkClosed();
}

void MediaChannel::SocketBindResult(ISocket* socket, const char* addr, u16 port)
{
    const char* name = socket == rtp ? "RTP" : socket == rtcp ? "RTCP" : socket == mc ? "MC" : "TCP";
    LOG("MediaChannel(%p,%p,%s,tcp=%d)::SocketBindResult %s:%d", (void*)this, (void*)socket, name,
        turnServer[0].tcp, addr ? addr : "", port);
    if (closing()) return;
    if (socket == mc) {
        verdict = true;
        mcBound = port != 0;
        if (port) mc->Recv(rtpBuffer, bufferSize, true);
        report(port ? MEDIA_CONNECT_OK : MEDIA_CONNECT_NOT_REACHABLE);
        return;
    }
    if (socket == rtp) {
        if (!port) {
            if (cursor < lastPort) {
                cursor++;
                rtp->Bind(localAddrCopy, cursor);
                return;
            }
            bindFailed = portsExhausted = gatheringFinished = true;
            rtpBindPending = rtcpBindPending = false;
        } else {
            const char* end = nullptr;
            u16 prefix = 0;
            memcpy(localAddr, str::text_to_ip(addr, &end, &prefix).b, 16);
            localRtpPort = port;
            rtpBindPending = false;
            rtp->Recv(rtpBuffer, bufferSize, true);
            if (rtcp) {
                cursor = (u16)(port + 1);
                rtcp->Bind(localAddrCopy, cursor);
            }
        }
    } else if (socket == rtcp) {
        if (!port) {
            if (cursor < lastPort) {
                // A new pair: the RTP socket is made again at the next even port.
                rtpBindPending = true;
                cursor++;
                if (cursor & 1) cursor++;
                rtp->Shutdown();
                return;
            }
            rtcpBindPending = false;
            portsExhausted = gatheringFinished = true;
        } else {
            localRtcpPort = port;
            rtcpBindPending = false;
            rtcp->Recv(rtcpBuffer, bufferSize, true);
        }
    } else if (socket == listener) {
        const char* end = nullptr;
        u16 prefix = 0;
        memcpy(localAddr, str::text_to_ip(addr, &end, &prefix).b, 16);
        localRtpPort = port;
        rtpBindPending = false;
        if (port) listener->Listen();
        else bindFailed = portsExhausted = gatheringFinished = true;
    } else {
        return;
    }
    tryInitialized();
}

void MediaChannel::tryInitialized()
{
    bool lookupPending = false;
    for (DnsRequest* l : lookups) lookupPending |= l != nullptr;
    LOG("MediaChannel(%p)::tryInitialized (complete=%d,%d,bind=%d,%d,stun=%d,%d,%d,%d,turn=%d,%d)", (void*)this,
        complete, gatheringFinished, rtpBindPending, rtcpBindPending, lookups[0] != nullptr, lookups[1] != nullptr,
        lookups[2] != nullptr, lookups[3] != nullptr, lookups[4] != nullptr, lookups[5] != nullptr);
    if (complete || rtpBindPending || rtcpBindPending || lookupPending) return;
    complete = true;
    if (gatheringFinished) media->tryMediaInitialized(false, false);
    else initialized();
}

void MediaChannel::initialized()
{
    LOG("MediaChannel(%p): initialized", (void*)this);
    size_t len = 0;
    byte* fingerprint = socketContext ? socketContext->GetCertificateFingerprint(&len) : nullptr;
    if (dtlsRtp) dtlsRtp->dtlsInitialize(fingerprint, fingerprint ? len : 0);
    if (!noReport && dtlsRtcp) dtlsRtcp->dtlsInitialize(fingerprint, fingerprint ? len : 0);
}

void MediaChannel::dtlsInitialized(unsigned id, const byte* fingerprint, size_t length)
{
    if (closing()) return;
    if (id == 3 && local && local->ice && !local->ice->fingerprint) {
        static const char hex[] = "0123456789ABCDEF";
        char* text = (char*)malloc(length * 2 + 1);
        for (size_t i = 0; i < length; i++) {
            text[2 * i] = hex[fingerprint[i] >> 4];
            text[2 * i + 1] = hex[fingerprint[i] & 15];
        }
        text[length * 2] = 0;
        local->ice->fingerprint = text;
        LOG("MediaChannel(%p)::dtlsInitialized (RTP) fingerprint %s", (void*)this, text);
    }
    if (id == 3 && !noReport) return;
    LOG("MediaChannel(%p)::dtlsInitialized (RTCP) %d %d,%d", (void*)this, id, bindFailed, portsExhausted);
    if (bindFailed || portsExhausted) return;
    iceInitialize(!noReport && HasRtcp(mediaType), fingerprint, (int)length);
    startRelayGathering();
    iceHostAddr(localAddr, rtpOverTcp ? 4 : 0);
}

void MediaChannel::startRelayGathering()
{
    if (!turnRtp->serverPort) {
        GatheringRelayFinished(kZero, 0, 0, 0, kZero, 0, kZero, 0, 0);
        return;
    }
    if (alternatePending() && !memcmp(turnRtp->alternateServerAddress, turnRtp->serverAddress, 16) &&
        turnRtp->alternateServerPort == turnRtp->serverPort && turnServer[0].tcp == turnServer[1].tcp) {
        LOG("MediaChannel(%p)::dtlsInitialized Discarding TurnAlt %s:%d %s %s:%d", (void*)this,
            turnServer[1].host ? turnServer[1].host : "", turnServer[1].port, turnServer[1].tcp ? "tcp" : "udp",
            turnServer[1].address ? turnServer[1].address : "", turnServer[1].port);
        cancelAlternate();
    }
    if (turnServer[0].tcp) connectTurnTcp(turnTcp, 0);
    if (alternatePending() && turnServer[1].tcp) connectTurnTcp(turnTcpAlt, 1);
    if (!turnServer[0].tcp || (alternatePending() && !turnServer[1].tcp))
        turnRtp->startAllocation(0x11000180 | (stunSlowFlag ? 0x80000 : 0));
    else turnRtp->turnTcpConnecting();
}

void MediaChannel::connectTurnTcp(ISocket* socket, int server)
{
    if (!socket || !turnServer[server].address) return;
    char text[128];
    snprintf(text, sizeof text, ipv6 ? "[%s]:%u" : "%s:%u", turnServer[server].address, turnServer[server].port);
    socket->Connect(text, nullptr);
}

void MediaChannel::SocketConnectComplete(ISocket* socket)
{
    LOG("MediaChannel(%p,%p,%d): SocketConnectComplete", (void*)this, (void*)socket, ToInt(mediaType));
    if (closing()) return;
    if (socket == turnTcpAlt && alternatePending()) {
        LOG("MediaChannel(%p)::SocketConnectComplete Using TurnAlt %s:%d", (void*)this,
            turnServer[1].address ? turnServer[1].address : "", turnServer[1].port);
        bool firstOverTcp = turnServer[0].tcp;
        promoteAlternate();
        turnServer[1].tcp = firstOverTcp;
        if (firstOverTcp && turnTcp) turnTcp->Shutdown();
        std::swap(turnTcp, turnTcpAlt);
    }
    if (socket == turnTcp && turnServer[0].tcp) {
        if (alternatePending()) {
            LOG("MediaChannel(%p)::SocketConnectComplete Cancelling TurnAlt", (void*)this);
            bool altOverTcp = turnServer[1].tcp;
            cancelAlternate();
            if (altOverTcp && turnTcpAlt) turnTcpAlt->Shutdown();
        }
        turnRtp->turnTcpConnecting();
        turnStream[0]->Reset(!turnServer[0].tunnelHost.empty());
        if (turnStream[0]->TunnelPending()) sendTunnelRequest(turnTcp);
        else turnRtp->startAllocation(0x11000180 | (stunSlowFlag ? 0x80000 : 0));
        turnTcp->Recv(turnStream[0]->Space(), turnStream[0]->Room(), true);
    } else if (socket == turnTcpRtcp && turnServer[0].tcp) {
        turnStream[1]->Reset(!turnServer[0].tunnelHost.empty());
        if (turnStream[1]->TunnelPending()) sendTunnelRequest(turnTcpRtcp);
        else turnRtcp->startAllocation(0x11000800 | (stunSlowFlag ? 0x80000 : 0));
        turnTcpRtcp->Recv(turnStream[1]->Space(), turnStream[1]->Room(), true);
    }
    socket->SetQoS(mediaType == MediaType::Audio ? 2 : 1);
}

bool MediaChannel::alternatePending() const
{
    return turnRtp->alternateServerPort != 0;
}

void MediaChannel::cancelAlternate()
{
    memset(turnRtp->alternateServerAddress, 0, 16);
    turnRtp->alternateServerPort = 0;
    free(turnServer[1].host);
    free(turnServer[1].address);
    turnServer[1] = TurnServer();
}

// The alternate answered first: it becomes the one server.
void MediaChannel::promoteAlternate()
{
    memcpy(turnRtp->serverAddress, turnRtp->alternateServerAddress, 16);
    turnRtp->serverPort = turnRtp->alternateServerPort;
    free(turnServer[0].host);
    free(turnServer[0].address);
    turnServer[0] = turnServer[1];
    turnServer[1] = TurnServer();
    memset(turnRtp->alternateServerAddress, 0, 16);
    turnRtp->alternateServerPort = 0;
}

void MediaChannel::iceInitialized(const IceCandidateRecord* rec)
{
    if (!complete) return;
    LOG("MediaChannel(%p): iceInitialized %u iceTurnTcp=%d", (void*)this, rec ? rec->count : 0, turnServer[0].tcp);
    gatheringFinished = true;
    bool srflx = false, relay = false;
    if (rec) {
        if (local && local->ice) iceRewriteCredentials(local->ice->usr, local->ice->pwd);
        for (int i = 0; i < rec->count && i < ICE_MAX_CANDIDATES; i++) {
            srflx |= rec->candidates[i].type == ICE_CANDIDATE_SRFLX;
            relay |= rec->candidates[i].type == ICE_CANDIDATE_RELAY;
        }
        printIceCandidates();
    }
    media->tryMediaInitialized(srflx, relay);
}

bool MediaChannel::iceAddCandidate(int type, const byte baseAddr[16], u16 baseRtpPort, u16 baseRtcpPort,
                                   const byte addr[16], u16 rtpPort, u16 rtcpPort, u32 rtpPriority, u32 rtcpPriority)
{
    bool host = type == ICE_CANDIDATE_HOST || (type >= ICE_CANDIDATE_HOST_TCP_PASSIVE && type <= ICE_CANDIDATE_HOST_TCP_SO);
    char text[128];
    IceCandidate* c = new IceCandidate();
    str::ip_to_text(text, sizeof text, host ? baseAddr : addr, false);
    c->addr = strdup(text);
    c->rtp = host ? baseRtpPort : rtpPort;
    c->rtcp = host ? baseRtcpPort : rtcpPort;
    if (!host) {
        str::ip_to_text(text, sizeof text, baseAddr, false);
        c->r_addr = strdup(text);
        c->r_rtp = baseRtpPort;
        c->r_rtcp = baseRtcpPort;
    }
    c->rtp_prio = rtpPriority;
    c->rtcp_prio = rtcpPriority;
    c->type = type;
    bool taken = media->addIceCandidate(c);
    if (!taken) delete c;
    return taken;
}

void MediaChannel::AbortGathering()
{
    iceAbortStun();
    for (Turn** t : {&turnRtcp, &turnRtp}) {
        turnFailed(t, 0, nullptr);
        TurnTimerStop(t);
        TurnReleased(t);
    }
}

// TURN clients.

void MediaChannel::TurnSend(void* context, const byte* data, int len)
{
    if (context == &turnRtp) {
        LOG("MediaChannel(%p,%p,len=%d,ch=0x%x)::TurnSend (RTP) -> port %d iceTurnTcp=%d", (void*)this, (void*)rtp,
            len, len >= 2 ? data[0] << 8 | data[1] : 0, turnRtp->serverPort, turnServer[0].tcp);
        if (turnServer[0].tcp) {
            if (turnTcp && !alternatePending()) turnTcp->Send(data, (size_t)len);
        } else if (rtp) rtp->SendTo(data, (size_t)len, turnRtp->serverAddress, turnRtp->serverPort);
        if (rtp && alternatePending() && !turnServer[1].tcp)
            rtp->SendTo(data, (size_t)len, turnRtp->alternateServerAddress, turnRtp->alternateServerPort);
        return;
    }
    LOG("MediaChannel(%p,%p,len=%d,ch=0x%x)::TurnSend (RTCP) -> port %d", (void*)this, (void*)rtcp, len,
        len >= 2 ? data[0] << 8 | data[1] : 0, turnRtcp->serverPort);
    if (turnServer[0].tcp) {
        if (turnTcpRtcp) turnTcpRtcp->Send(data, (size_t)len);
    } else if (rtcp) rtcp->SendTo(data, (size_t)len, turnRtcp->serverAddress, turnRtcp->serverPort);
}

void MediaChannel::TurnTimerStart(void* context, unsigned ms)
{
    bool isRtp = context == &turnRtp;
    LOG("MediaChannel(%p)::TurnTimerStart (%d,%d) to %d iceTurnTcp=%d", (void*)this, isRtp, !isRtp, ms,
        turnServer[0].tcp);
    if (!closing()) timers[isRtp ? TimerTurnRtp : TimerTurnRtcp]->Start(ms);
}

void MediaChannel::TurnTimerStop(void* context)
{
    bool isRtp = context == &turnRtp;
    LOG("MediaChannel(%p)::TurnTimerStop (%d,%d)", (void*)this, isRtp, !isRtp);
    timers[isRtp ? TimerTurnRtp : TimerTurnRtcp]->Cancel();
}

void MediaChannel::TurnAllocated(void* context)
{
    bool isRtp = context == &turnRtp;
    LOG("MediaChannel(%p,%d)::TurnAllocated (%s) iceTurnTcp=%d", (void*)this, ToInt(mediaType),
        isRtp ? "RTP" : context == &turnRtcp ? "RTCP" : "Unknown", turnServer[0].tcp);
    if (closing()) return;
    if (isRtp && HasRtcp(mediaType) && !noReport) {
        memcpy(turnRtcp->serverAddress, turnRtp->serverAddress, 16);
        turnRtcp->serverPort = turnRtp->serverPort;
        if (turnServer[0].tcp) {
            connectTurnTcp(turnTcpRtcp, 0);
            turnRtcp->turnTcpConnecting();
        } else turnRtcp->startAllocation(0x11000800 | (stunSlowFlag ? 0x80000 : 0));
    }
    if (!turnError) turnError = new MediaTurnError();
    if (turnRtp->isActive() || turnRtcp->isActive()) return;
    GatheringRelayFinished(localAddr, localRtpPort, localRtcpPort, turnRtp->relayedPort, turnRtp->relayedAddress,
                           turnRtcp->relayedPort, turnRtp->mappedAddress, turnRtp->mappedPort, turnRtcp->mappedPort);
}

// Over UDP the client speaks from the socket of the host candidate, which stays; a TCP
// connection has a fresh local port of its own already. The allocation fails with its 437.
bool MediaChannel::TurnNewLocalPort(void* context)
{
    LOG("MediaChannel(%p)::TurnNewLocalPort %s keeps its port", (void*)this, context == &turnRtp ? "RTP" : "RTCP");
    return false;
}

void MediaChannel::TurnReleased(void* context)
{
    LOG("MediaChannel(%p)::TurnReleased %s", (void*)this, context == &turnRtp ? "RTP" : "RTCP");
}

void MediaChannel::turnFailed(void* context, int error, const char* text)
{
    bool isRtp = context == &turnRtp;
    LOG("MediaChannel(%p)::turnFailed %d,%d", (void*)this, isRtp, error);
    if (!isRtp && context != &turnRtcp) return;
    LOG("MediaChannel(%p): turnFailed (%s)", (void*)this, isRtp ? "RTP" : "RTCP");
    GatheringRelayFinished(kZero, 0, 0, 0, kZero, 0, kZero, 0, 0);
    const char* src = isRtp ? "TURN-RTP" : "TURN-RTCP";
    if (!text) return;
    int code = error | MEDIA_ERROR_TURN;
    if (turnError) {
        raiseError(code, text, src);
        return;
    }
    turnError = new MediaTurnError();
    turnError->Set(code, text, src, turnServer[0].host, turnServer[0].address, turnServer[0].port);
}

