#include "remote_services/remote_services_umedia.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "remote_services/remote_codec_names.h"
#include "remote_services/remote_media_description.h"
#include "remote_services/remote_message.h"
#include "sdk/common/json/json.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/text/str_hex.h"

namespace {

constexpr u16 defaultMinPort = 50000;
constexpr u16 defaultMaxPort = 50099;

// The records of events 4, 5 and 6 belong to the user.
void FreeEventRecord(unsigned type, void* data)
{
    if (!data) return;
    if (type == CHANNEL_MEDIA_STATISTICS) {
        delete static_cast<MediaStatistics*>(data);
    }
    else if (type == CHANNEL_MEDIA_ERROR || type == CHANNEL_MEDIA_NO_ENCRYPTION) {
        MediaChannelError* e = static_cast<MediaChannelError*>(data);
        free(e->errorText);
        free(e->src);
        delete e;
    }
}

void LogCandidates(IInstanceLog* log, const MediaIceConfig* ice)
{
    for (const IceCandidate* k = ice->candidates.first; k; k = k->next) {
        if (k->type == ICE_CANDIDATE_HOST)
            InstanceLogPrintf(log, remoteServicesLogFlag, "candidate(%d) %s:%d,%d (%s) (%u,%u)", k->type,
                              k->addr ? k->addr : "", k->rtp, k->rtcp, k->foundation ? k->foundation : "", k->rtp_prio,
                              k->rtcp_prio);
        else
            InstanceLogPrintf(log, remoteServicesLogFlag, "candidate(%d) %s:%d,%d (%s:%d,%d) (%s) (%u,%u)", k->type,
                              k->addr ? k->addr : "", k->rtp, k->rtcp, k->r_addr ? k->r_addr : "", k->r_rtp,
                              k->r_rtcp, k->foundation ? k->foundation : "", k->rtp_prio, k->rtcp_prio);
    }
}

}  // namespace

RemoteServicesUMedia::RemoteServicesUMedia(const RemoteMediaResources& resources, URemoteServicesMedia* owner,
                                           URemoteServicesConnection* connection, int id, int callId, MediaType mediaType,
                                           IInstanceLog* log)
    : resources(resources), owner(owner), connection(connection), log(log), media(nullptr), channel(nullptr),
      closingChannel(nullptr), channelType(0), channelInitialized(false), deleted(false), id(id), callId(callId),
      mediaType(mediaType)
{
    RemoteCodecAssignmentsFill();
    media = resources.provider->CreateMedia(resources.iomux, this, log, ToInt(mediaType));
}

RemoteServicesUMedia::~RemoteServicesUMedia()
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesUMedia(%p)::~RemoteServicesUMedia id=%d callId=%d",
                      (void*)this, id, callId);
    remove();
    owner->UMediaDeleted();
}

void RemoteServicesUMedia::CreateMedia()
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesUMedia(%p)::CreateMedia mediaClosing=%p media=%p mediaType=%d",
                      (void*)this, (void*)closingMedia.first, (void*)media, ToInt(mediaType));
    // The previous media stays ours until its close has completed: it may still call us. A
    // client that did not close it first would leave it open for good.
    if (media) {
        closingMedia.push_back(new ClosingMedia(media));
        if (!media->IsClosed()) media->Close();
    }
    media = resources.provider->CreateMedia(resources.iomux, this, log, ToInt(mediaType));
}

void RemoteServicesUMedia::Message(const char* mt, json_io* msg, u16 base)
{
    if (!strcmp(mt, "CreateMedia")) {
        CreateMedia();
        return;
    }
    if (!media) return;
    if (!strcmp(mt, "Initialize")) Initialize(msg, base);
    else if (!strcmp(mt, "Connect")) Connect(msg, base);
    else if (!strcmp(mt, "RecordingOn")) media->RecordingOn(msg->get_bool(base, "on"));
    else if (!strcmp(mt, "RtpDtmf")) media->RtpDtmf((char)msg->get_int(base, "digit"), (u8)msg->get_int(base, "pt"));
    else if (!strcmp(mt, "Close")) {
        if (!media->IsClosed()) media->Close();
    }
    else if (!strcmp(mt, "RewriteIceCredentials"))
        media->RewriteIceCredentials(msg->get_string(base, "usr"), msg->get_string(base, "pwd"));
    else if (!strcmp(mt, "CleanSrtpKeys")) media->CleanSrtpKeys();
}

void RemoteServicesUMedia::Initialize(json_io* msg, u16 base)
{
    byte guid[16];
    const char* guidText = msg->get_string(base, "recordingGuid");
    if (guidText) str::hex_to_bytes(guidText, guid, sizeof(guid), true);
    mediaType = ToMediaType(msg->get_int(base, "mediaType"));
    int minPort = msg->get_int(base, "minPort");
    int maxPort = msg->get_int(base, "maxPort");
    media->Initialize(resources.udp, resources.tcp, resources.socketContext, minPort ? (u16)minPort : defaultMinPort,
                      maxPort ? (u16)maxPort : defaultMaxPort, msg->get_string(base, "stunServers"),
                      msg->get_string(base, "turnServers"), msg->get_string(base, "turnUsername"),
                      msg->get_string(base, "turnPassword"), ToInt(mediaType), msg->get_bool(base, "stunSlow"),
                      msg->get_bool(base, "turnOnly"), msg->get_bool(base, "iceNoHost"),
                      msg->get_bool(base, "rtpOverTcp"), 0, 0, msg->get_string(base, "hostPbx"),
                      msg->get_bool(base, "noVpnAddresses"), RemoteCodecAssignments(), msg->get_bool(base, "rtcpMux"),
                      resources.tls, msg->get_string(base, "excludeInterfaces"), msg->get_string(base, "recordingUrl"),
                      guidText ? guid : nullptr, msg->get_bool(base, "recordOn"),
                      msg->get_bool(base, "recordRtpStream"), msg->get_string(base, "currentUserSip"),
                      msg->get_string(base, "recordingUsername"), msg->get_string(base, "recordingPassword"));
}

void RemoteServicesUMedia::Connect(json_io* msg, u16 base)
{
    bool noCandidates = false;
    MediaConfig* remote = RemoteReadChannels(msg, msg->get_object(base, "channels"), mediaType, false, &noCandidates);
    if (noCandidates)
        InstanceLogPrintf(log, remoteServicesLogFlag,
                          "RemoteServicesUMedia(%p)::Message no candidates available in Connect message", (void*)this);
    media->Connect(remote, msg->get_bool(base, "iceRemoteRole"), msg->get_int(base, "remoteDtlsRole"));
}

void RemoteServicesUMedia::AddIds(RemoteMessage* m) const
{
    m->Int(m->Root(), "id", id);
    m->Int(m->Root(), "callId", callId);
}

void RemoteServicesUMedia::Send(RemoteMessage* m, const char* title)
{
    m->Send(connection, log, remoteServicesLogFlag, title);
}

void RemoteServicesUMedia::MediaInitializeComplete(IMedia* m, MediaConfig* local)
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesUMedia(%p)::MediaInitializeComplete media=%p mediaConfig=%p",
                      (void*)this, (void*)m, (void*)local);
    if (local && local->ice) {
        MediaIceConfig* ice = local->ice;
        InstanceLogPrintf(log, remoteServicesLogFlag, "RtcpMux(%d) ICE(%s:%s) Count=%d", ice->rtcpMux,
                          ice->usr ? ice->usr : "", ice->pwd ? "****" : "", ice->count);
        RemoteTrimCandidates(ice);
        LogCandidates(log, ice);
    }
    RemoteMessage msg("UMedia", "MediaInitializeComplete");
    AddIds(&msg);
    RemoteWriteChannels(&msg, msg.Root(), local, mediaType, true, log, remoteServicesLogFlag);
    Send(&msg, "RemoteServicesUMedia::MediaInitializeComplete:");
    if (local) {
        local->Destroy();
        delete local;
    }
}

void RemoteServicesUMedia::MediaConnectResult(IMedia* m, const char* error)
{
    RemoteMessage msg("UMedia", "MediaConnectResult");
    AddIds(&msg);
    msg.String(msg.Root(), "state", error ? "failed" : "connected");
    msg.String(msg.Root(), "error", error);
    Send(&msg, "RemoteServicesUMedia::MediaConnectResult:");
}

void RemoteServicesUMedia::MediaEventReceived(IMedia* m, unsigned type, void* data)
{
    RemoteMessage msg("UMedia", "MediaEventReceived");
    AddIds(&msg);
    msg.Int(msg.Root(), "event", (int)type);
    msg.String(msg.Root(), "kind", mediaType == MediaType::Audio ? "audio" : "video");
    if (type == CHANNEL_MEDIA_ERROR && data) {
        const MediaChannelError* e = static_cast<const MediaChannelError*>(data);
        msg.Unsigned(msg.Root(), "code", (unsigned)e->code);
        msg.String(msg.Root(), "errorText", e->errorText);
    }
    // An error event without its record is not reported.
    if (type != CHANNEL_MEDIA_ERROR || data) Send(&msg, "RemoteServicesUMedia::MediaEventReceived:");
    FreeEventRecord(type, data);
}

void RemoteServicesUMedia::RecordingStopped(IMedia* m, const char* error)
{
    RemoteMessage msg("UMedia", "RecordingStopped");
    msg.String(msg.Root(), "error", error);
    AddIds(&msg);
    Send(&msg, "RemoteServicesUMedia::RecordingStopped:");
}

void RemoteServicesUMedia::RecordingStarted(IMedia* m)
{
    RemoteMessage msg("UMedia", "RecordingStarted");
    AddIds(&msg);
    Send(&msg, "RemoteServicesUMedia::RecordingStarted:");
}

void RemoteServicesUMedia::MediaCloseComplete(IMedia* m)
{
    if (connection) {
        RemoteMessage msg("UMedia", "MediaCloseComplete");
        AddIds(&msg);
        Send(&msg, "RemoteServicesUMedia::MediaCloseComplete:");
    }
    if (m == media) {
        media = nullptr;
        delete m;
    }
    else {
        for (ClosingMedia* c = closingMedia.first; c; c = c->next) {
            if (c->media != m) continue;
            delete c;
            delete m;
            break;
        }
    }
    CheckDelete();
}

void RemoteServicesUMedia::MediaRtpRecvResult(IMedia* m, const byte* data, int len, u32 timestamp,
                                              i16 sequenceDifference, bool marker)
{
    if (channel && channelInitialized && len >= 0) channel->RtpRecv(data, (size_t)len, timestamp, sequenceDifference, marker);
}

int RemoteServicesUMedia::AvailableAudioCoder(int index)
{
    return ::AvailableAudioCoder(index);
}

int RemoteServicesUMedia::AvailableVideoCoder(int index)
{
    return ::AvailableVideoCoder(index);
}

int RemoteServicesUMedia::AvailableAppSharingCoder(int index)
{
    return ::AvailableAppSharingCoder(index);
}

int RemoteServicesUMedia::AvailableAudioCoders()
{
    return ::AvailableAudioCoders();
}

int RemoteServicesUMedia::AvailableVideoCoders()
{
    return ::AvailableVideoCoders();
}

int RemoteServicesUMedia::AvailableAppSharingCoders()
{
    return ::AvailableAppSharingCoders();
}

void RemoteServicesUMedia::MediaIoRtpSend(const u8* data, size_t len, u32 timestamp, int flag, bool marker)
{
    if (media) media->RtpSend(data, (int)len, timestamp, 0, flag, marker);
}

void RemoteServicesUMedia::MediaIoRtpSend(const byte* data, size_t len, u32 timestamp, bool flag, bool marker)
{
    MediaIoRtpSend(data, len, timestamp, flag ? 1 : 0, marker);
}

void RemoteServicesUMedia::MediaIoRtpForward(const u8* data, size_t len, u32 timestamp, int sequenceGap, bool marker)
{
    if (media) media->RtpForward(data, (int)len, timestamp, (i16)sequenceGap, marker);
}

void RemoteServicesUMedia::MediaIoRtcpSend(const u8* data, size_t len)
{
    if (media) media->RtcpSend(data, (int)len);
}

void RemoteServicesUMedia::MediaIoFullIntraRequest()
{
    if (media) media->RequestKeyFrame();
}

bool RemoteServicesUMedia::SetMediaIoChannel(IMediaIoChannel* c, int type)
{
    // The channel held is recorded by its device executor, whose close is the only way to it: a
    // further one (of the other kind, as the media was retyped) is refused rather than the held
    // one freed behind its record.
    if (channel && channel != c) {
        InstanceLogPrintf(log, remoteServicesLogFlag,
                          "RemoteServicesUMedia(%p)::SetMediaIoChannel refused mediaIoChannel=%p, holding %p", (void*)this,
                          (void*)c, (void*)channel);
        return false;
    }
    channel = c;
    channelType = type;
    channelInitialized = false;
    return true;
}

void RemoteServicesUMedia::MediaIoChannelInitialized(IMediaIoChannel* c)
{
    if (c == channel) channelInitialized = true;
}

void RemoteServicesUMedia::CloseMediaIoChannel(IMediaIoChannel* c)
{
    if (!c || c != channel) return;
    InstanceLogPrintf(log, remoteServicesLogFlag,
                      "RemoteServicesUMedia(%p)::CloseMediaIoChannel mediaIoChannel=%p,%p closing=%p mediaType=%d",
                      (void*)this, (void*)c, (void*)channel, (void*)closingChannel, ToInt(mediaType));
    channelInitialized = false;
    c->Close();
    // The channel's own kind decides, not the media type an "Initialize" may have changed.
    if (channelType == 0) {
        MediaIoCloseComplete(c);
        return;
    }
    closingChannel = c;
    channel = nullptr;
}

void RemoteServicesUMedia::MediaIoCloseComplete(IMediaIoChannel* c)
{
    InstanceLogPrintf(log, remoteServicesLogFlag,
                      "RemoteServicesUMedia(%p)::MediaIoCloseComplete del=%d media=%p,%p,%p ch=%p,%p mediaType=%s",
                      (void*)this, deleted, (void*)media, (void*)closingMedia.first, (void*)c, (void*)channel,
                      (void*)closingChannel, mediaType == MediaType::Audio ? "audio" : "video");
    if (c && c == channel) channel = nullptr;
    else if (c && c == closingChannel) closingChannel = nullptr;
    else return;
    delete c;
    CheckDelete();
}

void RemoteServicesUMedia::Delete()
{
    InstanceLogPrintf(log, remoteServicesLogFlag,
                      "RemoteServicesUMedia(%p)::Delete del=%d media=%p,%p mediaIoChannel=%p,%p mediaType=%d",
                      (void*)this, deleted, (void*)media, (void*)closingMedia.first, (void*)channel,
                      (void*)closingChannel, ToInt(mediaType));
    if (deleted) return;
    deleted = true;
    CheckDelete();
}

void RemoteServicesUMedia::RemoteServerConnected(URemoteServicesConnection* c)
{
    connection = c;
    if (!c && media && !media->IsClosed()) media->Close();
}

void RemoteServicesUMedia::RemoteServerDisconnected()
{
    connection = nullptr;
    deleted = true;
    if (media && !media->IsClosed()) media->Close();
    CheckDelete();
}

void RemoteServicesUMedia::CheckDelete()
{
    if (deleted && !media && !closingMedia.first && !channel && !closingChannel) delete this;
}
