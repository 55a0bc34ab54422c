// Initialize: the local record, the certificate, the host-PBX lookup, the route probe and the
// channels on the local addresses.
#include <cstdlib>
#include <cstring>

#include "media/media_names.h"
#include "media/session/host_port.h"
#include "media/session/ice_credentials.h"
#include "media/session/media_session.h"
#include "sdk/common/dns/dns.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/service/openssl_shared/ssl.h"
#include "sdk/common/text/str_dup.h"
#include "sdk/common/text/str_format.h"
#include "sdk/common/text/str_null.h"

namespace {

const int hostPbxTimeoutMs = 1000;
const u16 probePort = 443;

// A self-signed certificate for a context that has none, so that the channels offer a
// fingerprint; without one they run without DTLS.
void ProvideCertificate(ISocketContext* context, IInstanceLog* log)
{
    size_t len = 0;
    byte* pem = GetSSLProvider()->CreateCertificate(log, &len, 0);
    if (pem && len) {
        context->SetServerCertificate(pem, len, nullptr);
        context->SetClientCertificate(pem, len, nullptr);
    }
    free(pem);
}

}  // namespace

void Media::Initialize(ISocketProvider* udpProvider, ISocketProvider* tcpProvider, ISocketContext* context,
                       u16 firstPort, u16 lastPort, const char* stun, const char* turn, const char* turnUser,
                       const char* turnPwd, int type, bool slow, bool onlyTurn, bool noHost, bool overTcp,
                       int dropTx, int dropRx, const char* hostPbx, bool noVpn,
                       vstd::list<CodecAssignments>* assignments, bool rtcpMux, ISocketProvider* tls,
                       const char* excludeInterfaces, const char* recUrl, const byte* recGuid, bool recOn,
                       bool recRtpStream, const char* userSip, const char* recUser, const char* recPassword)
{
    InstanceLogPrintf(log, MEDIA_LOG_FLAG,
                      "Media(%p)::Initialize for %s Ports[%i-%i] socketContext=%p stunSlow %i turnOnly %i iceNoHost "
                      "%i tcp %i (%s,%s) dropMedia=tx=%i,rx=%i",
                      this, MediaTypeName(ToMediaType(type)), (int)firstPort, (int)lastPort, (void*)context, (int)slow,
                      (int)onlyTurn, (int)noHost, (int)overTcp, str_or_empty(stun), str_or_empty(turn), dropTx, dropRx);
    if (closing()) return;
    if (!state.Is(MediaState::Idle)) {
        InstanceLogPrintf(log, MEDIA_LOG_FLAG, "Media(%p)::Initialize already initialized", this);
        return;
    }

    local = new MediaConfig();
    local->remoteDtmfPt = 101;
    local->ice = new MediaIceConfig();
    local->ice->rtcpMux = rtcpMux ? 1 : 0;
    local->ice->pwd = RandomIceString(ICE_PASSWORD_LENGTH);
    local->ice->usr = RandomIceString(ICE_USER_FRAGMENT_LENGTH);

    freeTexts();
    stunServers = str_dup(stun);
    turnServers = str_dup(turn);
    turnUsername = str_dup(turnUser);
    turnPassword = str_dup(turnPwd);
    udp = udpProvider;
    tcp = tcpProvider;
    socketContext = context;

    size_t fingerprintLen = 0;
    if (socketContext && !socketContext->GetCertificateFingerprint(&fingerprintLen)) {
        InstanceLogPrintf(log, MEDIA_LOG_FLAG, "Media(%p)::Initialize no certificate fingerprint available!", this);
        ProvideCertificate(socketContext, log);
    }

    minPort = firstPort;
    maxPort = lastPort;
    stunSlow = slow;
    turnOnly = onlyTurn;
    iceNoHost = noHost;
    rtpOverTcp = overTcp;
    dropMediaTx = dropTx;
    dropMediaRx = dropRx;
    mediaType = ToMediaType(type);
    local->type = type;
    noVpnAddresses = noVpn;
    currentUserSip = str_dup(userSip);
    codecAssignments = assignments;
    tlsProvider = tls;
    recordingUrl = str_dup(recUrl);
    recordOn = recOn;
    recordingUsername = str_dup(recUser);
    recordingPassword = str_dup(recPassword);
    excluded.Parse(excludeInterfaces, this);
    recordRtpStream = recRtpStream;
    haveRecordingGuid = recGuid != nullptr;
    if (recGuid) memcpy(recordingGuid, recGuid, sizeof(recordingGuid));

    const char* pbx = hostPbx;
    while (pbx && (*pbx == ' ' || *pbx == '\t')) pbx++;
    if (!pbx || !*pbx) {
        createChannels(nullptr, "Initialize");
        return;
    }
    char* host = str_dup(pbx);
    u16 port = SplitHostPort(host);
    if (!dns) dns = IDns::Create(iomux);
    state.Move(MediaState::Resolving);
    dnsRequest = new DnsRequest(host, dns, log, hostPbxTimeoutMs, 0, port);
    free(host);
    dnsRequest->Start(&dnsTask);
}

void Media::dnsRequestComplete(DnsRequest* request)
{
    InstanceLogPrintf(log, MEDIA_LOG_FLAG, "Media(%p,%p)::dnsRequestComplete %s -> %s (%i)", this, (void*)request,
                      str_or_empty(request->name), request->address ? request->address : "NULL",
                      (int)request->isIPv6);
    if (request != dnsRequest) return;
    dnsRequest = nullptr;
    if (closing()) {
        delete request;
        posts.CheckClose();
        return;
    }
    if (request->address) {
        state.Move(MediaState::Probing);
        probe = udp->CreateSocket(iomux, this, log, request->isIPv6, nullptr);
        char target[128];
        str_snprintf(target, sizeof(target), request->isIPv6 ? "[%s]:%u" : "%s:%u", request->address,
                     (unsigned)probePort);
        delete request;
        probe->Connect(target, nullptr);
        return;
    }
    delete request;
    if (!addresses) createChannels(nullptr, "dnsRequestComplete");
    else completeInitialize();
}

void Media::completeInitialize()
{
    if (!local) return;
    // From here on the record is the user's: no candidate is added to it any more.
    answer = local;
    local = nullptr;
    posts.Post(postInitialized);
}

void Media::SocketConnectComplete(ISocket* socket)
{
    char address[128] = "";
    u16 port = 0;
    socket->GetLocalAddress(address, sizeof(address), &port);
    socket->Shutdown();
    if (theDebug) theDebug->Printf("Media(%p)::SocketConnectComplete %s:%u", (void*)this, address, (unsigned)port);
    if (closing() || addresses) return;
    createChannels(port ? address : nullptr, "Interface");
}

void Media::SocketShutdown(ISocket* socket, shutdownReason reason)
{
    if (theDebug) theDebug->Printf("Media(%p)::SocketShutdown interfaces=%p", (void*)this, (void*)addresses);
    if (socket != probe) return;
    delete probe;
    probe = nullptr;
    if (closing()) {
        posts.CheckClose();
        return;
    }
    if (!addresses) createChannels(nullptr, "Interface");
}

void Media::createChannels(const char* primary, const char* caller)
{
    addresses = INetwork::GetLocalAddresses();
    state.Move(MediaState::Gathering);
    ChannelPlan plan(addresses, {mediaType, noVpnAddresses, rtpOverTcp, primary, &excluded, this});
    creating = true;
    for (const PlannedChannel& p : plan.channels) {
        MediaChannelParams params;
        params.udp = udp;
        params.tcp = tcp;
        params.socketContext = socketContext;
        params.minPort = minPort;
        params.maxPort = maxPort;
        params.iomux = iomux;
        params.media = this;
        params.mediaType = mediaType;
        params.localAddr = p.address->addr;
        params.ipv6 = p.address->ipv6;
        params.rtpOverTcp = p.tcp;
        params.primary = p.primary;
        params.stunServers = stunServers;
        params.turnServers = turnServers;
        params.turnUsername = turnUsername;
        params.turnPassword = turnPassword;
        params.turnOnly = turnOnly;
        params.iceNoHost = iceNoHost;
        params.stunSlow = stunSlow;
        params.dropMediaTx = dropMediaTx;
        params.dropMediaRx = dropMediaRx;
        params.local = local;
        params.log = log;
        params.endpoints = endpoints;
        params.interfaceNumber = p.index;
        params.interfaceCount = plan.total;
        params.tlsProvider = tlsProvider;
        params.recordingUrl = recordingUrl;
        params.recordingGuid = haveRecordingGuid ? recordingGuid : nullptr;
        params.recordOn = recordOn;
        params.recordRtpStream = recordRtpStream;
        params.currentUserSip = currentUserSip;
        params.recordingUsername = recordingUsername;
        params.recordingPassword = recordingPassword;
        MediaChannel* channel = new MediaChannel(params);
        channels.push_back(channel);
        InstanceLogPrintf(log, MEDIA_LOG_FLAG,
                          "Media(%p,%p)::%s LocalAddr(%i/%i) %s (primary=%i) Media %s ipv6 %i tcp %i Channel %p", this,
                          (void*)channel, caller, p.index, plan.total, p.address->addr, (int)p.primary,
                          MediaTypeName(mediaType), (int)p.address->ipv6, (int)p.tcp, (void*)channel);
    }
    creating = false;
    if (!channels.first) {
        completeInitialize();
        return;
    }
    // A channel that finished while the others were still being made is counted now.
    if (allGathered()) finishGathering();
}
