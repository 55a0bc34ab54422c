// Connecting: the remote description, the ICE verdict, DTLS-SRTP or SCTP, and the outcome.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "media/codec_facts.h"
#include "media/audio_endpoint.h"
#include "media/media.h"
#include "media/media_config.h"
#include "media/session/media_channel.h"
#include "media/session/srtp_keys.h"
#include "media/srtp/srtp.h"
#include "sdk/common/base/ms_clock.h"
#include "sdk/common/crypto/random.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/text/str_compare.h"
#include "sdk/common/text/str_hex.h"
#include "sdk/common/text/str_ip.h"

#define LOG(...) InstanceLogPrintf(logger, MEDIA_CHANNEL_LOG_FLAG, __VA_ARGS__)

namespace {

const byte kZero[16] = {};

void parse(const char* text, byte out[16])
{
    const char* end = nullptr;
    u16 prefix = 0;
    memcpy(out, str::text_to_ip(text ? text : "", &end, &prefix).b, 16);
}

} // namespace

void MediaChannel::postResult(int r)
{
    posts.Post((unsigned)r);
}

// A closing channel reports nothing: its close follows once the call has run.
void MediaChannel::IoExec(void* data)
{
    if (closing()) return;
    verdict = true;
    report((int)(uintptr_t)data);
}

void MediaChannel::report(int r)
{
    if (closing()) return;
    setState(r == MEDIA_CONNECT_OK ? MediaChannelState::Connected : MediaChannelState::Failed);
    media->disconnectIcePath(this, r, turnError);
}

void MediaChannel::AbandonChecks()
{
    LOG("MediaChannel(%p)::disconnectIcePath disc=%d", (void*)this, verdict);
    iceAbortConnect(0);
    earlyDtls.Close();
    verdict = true;
}

bool MediaChannel::chooseCodec(MediaConfig* remote)
{
    const char* src = mediaType == MediaType::Audio ? "Audio" : "Video";
    Codec* codec = remote->codecs.first;
    if (!codec || codec->coder == 0) {
        LOG("MediaChannel(%p)::Connect No codec available %p", (void*)this, (void*)codec);
        postResult(MEDIA_CONNECT_NO_CODER);
        raiseError(MEDIA_ERROR_NO_CODEC, "No Media Codec found", src);
        return false;
    }
    UMedia* user = media->ChannelUser();
    int count = user ? MediaAvailableCoders(user, mediaType) : 0;
    bool found = false;
    for (int i = 0; i < count && !found; i++) found = MediaAvailableCoder(user, mediaType, i) == codec->coder;
    if (!found) {
        LOG("MediaChannel(%p)::Connect Unknown Audio/Video codec (%d)", (void*)this, codec->coder);
        postResult(MEDIA_CONNECT_UNKNOWN_CODER);
        raiseError(MEDIA_ERROR_NO_SUITABLE_CODEC, "No suitable Media Codec found", src);
        return false;
    }
    return true;
}

void MediaChannel::makeEndpoint(MediaType type, int coderNumber)
{
    delete endpoint;
    endpoint = nullptr;
    switch (type) {
    case MediaType::Audio:
        endpoint = new AudioEndpoint(coderNumber, this, logger);
        coder = coderNumber;
        break;
    case MediaType::Video:
    case MediaType::Video2:
        if (endpoints.video) endpoint = endpoints.video->CreateEndpoint(loop, coderNumber, this, logger);
        break;
    case MediaType::AppSharing:
        if (endpoints.sharing) endpoint = endpoints.sharing->CreateEndpoint(loop, coderNumber, this, logger);
        break;
    }
}

void MediaChannel::Connect(MediaConfig* remote, u8 iceRole, int role)
{
    if (closing()) return;
    verdict = false;
    dtlsRole = role;
    controllingRole = (iceRole ^ 1) != 0;
    setState(MediaChannelState::Connecting);
    if (!remote) {
        postResult(MEDIA_CONNECT_NO_REMOTE_CONFIG);
        return;
    }
    iceAbortConnect(2);
    turnRtp->resetPeers();
    turnRtcp->resetPeers();
    if (!chooseCodec(remote)) return;
    Codec* codec = remote->codecs.first;
    u16 factor = 1;
    u32 clockRate = 0;
    if (HasRtcp(mediaType)) {
        const CodecFacts* facts = CodecFactsOf(codec->coder);
        if (facts) {
            factor = u16(facts->tsScale);
            clockRate = RtpClockRate(*facts);
        }
    }
    makeEndpoint(ToMediaType(remote->type), codec->coder);
    payloadType = CodecPayloadType(codec);
    stream.SetPayload((u8)payloadType, factor, clockRate, remote->dtmfPt, remote->remoteDtmfPt);
    dtmfPtLocal = remote->dtmfPt;
    dtmfPtRemote = remote->remoteDtmfPt;

    if (remote->mcAddr && remote->mcPort) {
        LOG("MediaChannel(%p)::Connect codec mc=(%s:%d)", (void*)this, remote->mcAddr, remote->mcPort);
        byte group[16];
        parse(remote->mcAddr, group);
        if (mc && mcPort == remote->mcPort && !memcmp(group, mcAddr, sizeof group)) {
            // The same group again: the socket stays bound (a socket binds once); a bind still
            // under way reports for both Connects.
            if (mcBound) postResult(MEDIA_CONNECT_OK);
            return;
        }
        if (mc) {
            // Another group: the old socket goes, a fresh one binds.
            retired.push_back(mc);
            mc->Shutdown();
        }
        mc = udp->CreateSocket(loop, this, logger, ipv6, nullptr);
        mcBound = false;
        memcpy(mcAddr, group, sizeof group);
        mcPort = remote->mcPort;
        mc->Bind(remote->mcAddr, remote->mcPort);
        return;
    }
    LOG("MediaChannel(%p)::Connect(%d) type Payload=%d (LocalAddr %s:%d,%d) %d %s:%d", (void*)this, ToInt(mediaType),
        payloadType, localAddrCopy, localRtpPort, localRtcpPort, remote->type, remote->addr ? remote->addr : "",
        remote->port);
    for (Codec* c = remote->codecs.first; c; c = c->next)
        LOG("MediaChannel(%p)::Connect codec (%d) %s:%d payload %d", (void*)this, c->coder, c->addr ? c->addr : "",
            c->port, c->pt);

    if (remote->ice) {
        copyRemoteIce(remote);
        return;
    }
    if (primary && codec->addr) {
        parse(codec->addr, signalledAddr);
        memcpy(remoteAddr, signalledAddr, 16);
        remoteRtpPort = (u16)codec->port;
        remoteRtcpPort = 0;
        latch.SetRemote(remoteAddr, remoteRtpPort);
        startMedia();
        postResult(MEDIA_CONNECT_OK);
        return;
    }
    postResult(MEDIA_CONNECT_NOT_REACHABLE);
}

void MediaChannel::copyRemoteIce(MediaConfig* remote)
{
    MediaIceConfig* ice = remote->ice;
    IceCandidateRecord* rec = new IceCandidateRecord();
    memset(rec, 0, sizeof *rec);
    str::copy(ice->usr ? ice->usr : "", rec->usr, (int)sizeof rec->usr);
    str::copy(ice->pwd ? ice->pwd : "", rec->pwd, (int)sizeof rec->pwd);
    int n = ice->fingerprint ? str::hex_to_bytes(ice->fingerprint, rec->fingerprint, ICE_MAX_FINGERPRINT, false) : 0;
    rec->fingerprintLen = (byte)(n > 0 ? n : 0);
    rec->rtcpMux = ice->rtcpMux;
    remoteRtcpMux = ice->rtcpMux != 0;
    rtcpMuxInUse = remoteRtcpMux;
    stream.SetRtcpMux(rtcpMuxInUse);
    LOG("MediaChannel(%p)::Connect RtcpMux(%d) ICE(%s)", (void*)this, ice->rtcpMux, rec->usr);
    for (IceCandidate* c = ice->candidates.first; c; c = c->next) {
        if (rec->count == ICE_MAX_CANDIDATES) {
            LOG("MediaChannel(%p)::Connect reached maximum number of candidates, break", (void*)this);
            break;
        }
        LOG("MediaChannel(%p)::Connect candidate %d %s:%d,%d", (void*)this, c->type, c->addr ? c->addr : "", c->rtp,
            c->rtcp);
        IceCandidateEntry& e = rec->candidates[rec->count];
        parse(c->addr, e.addr);
        parse(c->r_addr, e.relatedAddr);
        e.rtpPort = c->rtp;
        e.rtcpPort = c->rtcp;
        e.relatedRtpPort = c->r_rtp;
        e.relatedRtcpPort = c->r_rtcp;
        e.rtpPriority = c->rtp_prio;
        e.rtcpPriority = c->rtcp_prio;
        e.type = (byte)c->type;
        e.mdns = c->type == ICE_CANDIDATE_HOST && c->addr && strstr(c->addr, ".local");
        str::copy(c->foundation ? c->foundation : "", e.foundation, (int)sizeof e.foundation);
        if (memcmp(e.addr, kZero, 16) && turnRtp->relayedPort) {
            turnRtp->bind(e.addr, e.rtpPort);
            if (e.rtcpPort) turnRtcp->bind(e.addr, e.rtcpPort);
        }
        rec->count++;
    }
    earlyDtls.Open();
    Ice::Connect(rec, controllingRole, false);
    delete rec;
}

void MediaChannel::IceConnected(const byte lAddr[16], u16 lRtpPort, u16 lRtcpPort, u16 rRtpPort, const byte rAddr[16],
                                u16 rRtcpPort, bool viaTurn, const byte* fingerprint, int fingerprintLen,
                                bool controlling)
{
    if (closing()) return;
    if (!memcmp(lAddr, kZero, 16) || !memcmp(rAddr, kZero, 16)) {
        earlyDtls.Close();
        verdict = true;
        report(MEDIA_CONNECT_ICE_FAILED);
        return;
    }
    char l[64], r[64];
    str::ip_to_text(l, sizeof l, lAddr, false);
    str::ip_to_text(r, sizeof r, rAddr, false);
    LOG("MediaChannel(%p,%d)::IceConnected %s:%d,%d -> %s:%d,%d remoteSetupRole=%d iceControlling=%d", (void*)this,
        ToInt(mediaType), l, lRtpPort, lRtcpPort, r, rRtpPort, rRtcpPort, dtlsRole, controlling);
    controllingRole = controlling;
    setRemote(rAddr, rRtpPort, rRtcpPort);
    relayInUse = viaTurn;
    if (!fingerprint || fingerprintLen <= 0 || dtlsDisabled) {
        earlyDtls.Close();
        verdict = true;
        startMedia();
        report(MEDIA_CONNECT_OK);
        if (UMedia* u = media->ChannelUser())
            u->MediaEventReceived(media->ChannelMedia(), CHANNEL_MEDIA_NO_ENCRYPTION,
                                  new MediaChannelError(MEDIA_ERROR_SRTP, "No Encryption", "RTP"));
        return;
    }
    bool server = dtlsRole == 1 ? true : dtlsRole == 2 ? false : controllingRole;
    bool v4 = !memcmp(rAddr, "\0\0\0\0\0\0\0\0\0\0\xff\xff", 12);
    char text[80];
    snprintf(text, sizeof text, v4 ? "%s:%u" : "[%s]:%u", r, rRtpPort);
    if (memcmp(rAddr, lAddr, 16) && rtp) rtp->SetQoS(mediaType == MediaType::Audio ? 2 : 1);
    ISSLSocketContext* context = dynamic_cast<ISSLSocketContext*>(socketContext);
    u8 fpLen = (u8)(fingerprintLen > 255 ? 255 : fingerprintLen);
    dtlsRtp->dtlsConnect(server, 4, text, context, fingerprint, fpLen, false);
    bool rtcpDtls = !noReport && !rtcpMuxInUse && dtlsRtcp;
    if (rtcpDtls) {
        snprintf(text, sizeof text, v4 ? "%s:%u" : "[%s]:%u", r, rRtcpPort);
        dtlsRtcp->dtlsConnect(server, 4, text, context, fingerprint, fpLen, true);
    }
    // What the peer sent on the chosen pair before it was chosen.
    earlyDtls.Take(false, rAddr, rRtpPort, dtlsRtp);
    earlyDtls.Take(true, rAddr, rRtcpPort, rtcpDtls ? dtlsRtcp : nullptr);
}

void MediaChannel::IceRemoteMoved(const byte rAddr[16], u16 rRtpPort)
{
    if (closing()) return;
    char r[64];
    str::ip_to_text(r, sizeof r, rAddr, false);
    LOG("MediaChannel(%p,%d)::IceRemoteMoved %s:%d", (void*)this, ToInt(mediaType), r, rRtpPort);
    // ICE moves only a pair of one component: RTCP goes where RTP goes. DTLS follows with the
    // first of its datagrams from there (mediaRecvEvent).
    setRemote(rAddr, rRtpPort, rRtpPort);
}

void MediaChannel::setRemote(const byte rAddr[16], u16 rRtpPort, u16 rRtcpPort)
{
    memcpy(signalledAddr, rAddr, 16);
    memcpy(remoteAddr, rAddr, 16);
    remoteRtpPort = rRtpPort;
    remoteRtcpPort = rtcpMuxInUse ? rRtpPort : rRtcpPort;
    latch.SetRemote(remoteAddr, remoteRtpPort);
}

void MediaChannel::startMedia()
{
    if (closing()) return;
    mediaNotStarted = false;
    stream.StartMedia();
    if (mediaType == MediaType::Audio && memcmp(remoteAddr, kZero, 16))
        recording.Start(remoteAddr, (u16)coder, (u16)payloadType, dtmfPtLocal, dtmfPtRemote, this);
}

// DTLS.

void MediaChannel::dtlsSrtpKeys(unsigned id, const byte* material, const char* profile)
{
    if (mediaType == MediaType::AppSharing) return;
    bool server = dtlsRole == 1 ? true : dtlsRole == 2 ? false : controllingRole;
    ISrtpSession* tx = nullptr;
    ISrtpSession* rx = nullptr;
    if (!SrtpSessionsFromDtls(material, profile, server, &tx, &rx)) {
        LOG("MediaChannel(%p)::dtlsSrtpKeys (%d) unknown profile %s", (void*)this, id, profile ? profile : "");
        return;
    }
    stream.SetSrtpPair(id == 4 ? RtpComponent::Rtcp : RtpComponent::Rtp, tx, rx);
    startMedia();
}

void MediaChannel::dtlsConnected(unsigned id)
{
    if (closing()) return;
    if (id == 4) {
        LOG("MediaChannel(%p)::dtlsConnected (RTCP)", (void*)this);
    } else {
        LOG("MediaChannel(%p)::dtlsConnected (%s)", (void*)this, mediaType == MediaType::AppSharing ? "SCTP" : "RTP");
        if (!noReport && !rtcpMuxInUse && dtlsRtcp) {
            dtlsRtcp->dtlsUnpause();
            return;
        }
        if (mediaType == MediaType::AppSharing) {
            bool server = dtlsRole == 1 ? true : dtlsRole == 2 ? false : controllingRole;
            DoSctpHandshake(server, (u16)payloadType, SctpRtc::defaultPort);
            return;
        }
    }
    verdict = true;
    dtlsConnectedAt8 = (u32)(MsClock() * 8);
    report(MEDIA_CONNECT_OK);
}

void MediaChannel::dtlsConnectionClosed(unsigned id, int error)
{
    verdict = true;
    LOG("MediaChannel(%p)::dtlsConnectionClosed (%s) error=%d", (void*)this, id == 4 ? "RTCP" : "RTP", error);
    if (!error) return;
    char text[64];
    snprintf(text, sizeof text, "DTLS failed with error code %u", (unsigned)error);
    raiseError(MEDIA_ERROR_DTLS, text, id == 4 ? "RTCP" : "RTP");
    // A handshake that fails before the channel has connected is its outcome: without it the
    // session would never answer the Connect.
    if (State() == MediaChannelState::Connecting) report(MEDIA_CONNECT_DTLS_FAILED);
}

void MediaChannel::dtlsTimerStart(unsigned id, unsigned ms)
{
    if (closing()) return;
    if (id == 3) timers[TimerDtlsRtp]->Start(ms);
    if (id == 4) timers[TimerDtlsRtcp]->Start(ms);
}

void MediaChannel::dtlsTimerStop(unsigned id)
{
    if (id == 3) timers[TimerDtlsRtp]->Cancel();
    if (id == 4) timers[TimerDtlsRtcp]->Cancel();
}

void MediaChannel::dtlsSend(unsigned id, const byte* data, size_t length)
{
    if (closing() || (id != 3 && id != 4)) return;
    bool onRtp = id == 3 || rtcpMuxInUse;
    const char* how = relayInUse ? ",TURN" : rtpOverTcp ? ",TCP" : "";
    char r[64];
    str::ip_to_text(r, sizeof r, remoteAddr, false);
    if (id == 3) LOG("MediaChannel(%p)::dtlsSend (%d) (RTP%s) %s:%u", (void*)this, (int)length, how, r, remoteRtpPort);
    else LOG("MediaChannel(%p,%d)::dtlsSend (%d) (RTCP%s) %s:%u", (void*)this, ToInt(mediaType), (int)length, how, r,
             remoteRtcpPort);
    sendOnPath(!onRtp, data, length);
}

void MediaChannel::DtlsRecvApplicationData(unsigned id, byte* buffer, size_t length)
{
    if (mediaType == MediaType::AppSharing && !closing()) {
        bool dropped = false;
        if (dropRx > 0) {
            dropCountdown--;
            if (dropBurst || dropCountdown == 0) {
                dropped = true;
                LOG("MediaChannel(%p)::DtlsRecvApplicationData drop message len=%d numAllowPackets=%d dropSeveral=%d",
                    (void*)this, (int)length, dropCountdown, dropBurst);
                if (dropBurst) dropBurst--;
                else {
                    unsigned r = (unsigned)random_number() & 3;
                    dropBurst = r;
                    dropCountdown = 100 / (unsigned)dropRx * (r + 1);
                }
            }
        }
        if (!dropped) SctpRtc::SctpRecv(buffer, length);
    }
    free(buffer);
}

// SCTP.

void MediaChannel::SctpFailed(int result)
{
    verdict = true;
    report(result * 3);
}

void MediaChannel::SctpTransmit(byte* packet, size_t length)
{
    if (dtlsRtp && !closing()) dtlsRtp->sendApplicationData(packet, length);
    free(packet);
}

void MediaChannel::SctpDataReceived(const byte* data, size_t length)
{
    if (endpoint) endpoint->Recv(data, (int)length, 0, 0, false);
}

void MediaChannel::SctpDataAcked(int number)
{
    if (UMedia* u = media->ChannelUser()) u->MediaSctpRecvAck(media->ChannelMedia(), (unsigned)number);
}

void MediaChannel::DataTimerStart(unsigned ms)
{
    if (!closing()) timers[TimerSctpData]->Start(ms);
}

void MediaChannel::DataTimerStop()
{
    timers[TimerSctpData]->Cancel();
}

void MediaChannel::HandshakeTimerStart(unsigned ms)
{
    if (!closing()) timers[TimerSctpHandshake]->Start(ms);
}

void MediaChannel::HandshakeTimerStop()
{
    timers[TimerSctpHandshake]->Cancel();
}
