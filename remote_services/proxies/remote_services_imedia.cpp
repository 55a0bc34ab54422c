#include "remote_services/proxies/remote_services_imedia.h"

#include <cstring>

#include "media/media_config.h"
#include "remote_services/messages/media_messages.h"
#include "remote_services/messages/remote_media_description.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/text/str_hex.h"

RemoteServicesIMedia::RemoteServicesIMedia(IoMux* iomux, URemoteServicesMedia* owner, UMedia* user, int id,
                                           int callId, IInstanceLog* log)
    : connection(nullptr), owner(owner), user(user), log(log), mediaType(ToMediaType(-1)), closed(false), id(id), callId(callId),
      pieceSize(remoteDefaultPieceSize), posts(iomux, this, {"RemoteServicesIMedia", this, log, remoteServicesLogFlag})
{
}

RemoteServicesIMedia::~RemoteServicesIMedia()
{
    InstanceLogPrintf(log, remoteServicesLogFlag, "RemoteServicesIMedia(%p)::~RemoteServicesIMedia", (void*)this);
    remove();
    owner->IMediaDeleted();
}

void RemoteServicesIMedia::AddIds(RemoteMessage* m) const
{
    RemoteWrite(m, m->Root(), RemoteMediaIds{id, callId});
}

void RemoteServicesIMedia::Send(RemoteMessage* m, const char* title)
{
    m->Send(connection, log, remoteServicesLogFlag, title);
}

void RemoteServicesIMedia::Initialize(ISocketProvider*, ISocketProvider*, ISocketContext*, u16 minPort, u16 maxPort,
                                      const char* stunServers, const char* turnServers, const char* turnUsername,
                                      const char* turnPassword, int type, bool stunSlow, bool turnOnly,
                                      bool iceNoHost, bool rtpOverTcp, int, int, const char* hostPbx,
                                      bool noVpnAddresses, vstd::list<CodecAssignments>*, bool rtcpMux,
                                      ISocketProvider*, const char* excludeInterfaces, const char* recordingUrl,
                                      const byte* recordingGuid, bool recordOn, bool recordRtpStream,
                                      const char* currentUserSip, const char* recordingUsername,
                                      const char* recordingPassword)
{
    mediaType = ToMediaType(type);
    char guid[33];
    if (recordingGuid) str::bytes_to_hex(recordingGuid, 16, guid);
    RemoteMessage m(RemoteInterface::IMedia, remote_mt::Initialize);
    RemoteWrite(&m, m.Root(),
                RemoteInitializeMedia{.ids = {id, callId},
                                      .minPort = minPort,
                                      .maxPort = maxPort,
                                      .stunServers = stunServers,
                                      .turnServers = turnServers,
                                      .turnUsername = turnUsername,
                                      .turnPassword = turnPassword,
                                      .mediaType = type,
                                      .stunSlow = stunSlow,
                                      .turnOnly = turnOnly,
                                      .iceNoHost = iceNoHost,
                                      .rtpOverTcp = rtpOverTcp,
                                      .hostPbx = hostPbx,
                                      .noVpnAddresses = noVpnAddresses,
                                      .rtcpMux = rtcpMux,
                                      .recordOn = recordOn,
                                      .recordingGuid = recordingGuid ? guid : nullptr,
                                      .recordingUrl = recordingUrl,
                                      .recordRtpStream = recordRtpStream,
                                      .currentUserSip = currentUserSip,
                                      .recordingUsername = recordingUsername,
                                      .recordingPassword = recordingPassword,
                                      .excludeInterfaces = excludeInterfaces});
    Send(&m, "RemoteServicesIMedia::Initialize:");
    // The user's audio or video channel may have waited for the id.
    owner->SetUMediaIoChannel(CallUser(), ToInt(mediaType), id);
}

void RemoteServicesIMedia::Connect(MediaConfig* remote, u8 iceRole, int dtlsRole)
{
    RemoteMessage m(RemoteInterface::IMedia, remote_mt::Connect);
    AddIds(&m);
    RemoteWriteChannels(&m, m.Root(), remote, mediaType, false, log, remoteServicesLogFlag);
    RemoteWrite(&m, m.Root(), RemoteConnectRoles{iceRole != 0, dtlsRole});
    Send(&m, "RemoteServicesIMedia::Connect:");
    if (remote) {
        remote->Destroy();
        delete remote;
    }
}

void RemoteServicesIMedia::RtpDtmf(char digit, u8 payloadType)
{
    RemoteMessage m(RemoteInterface::IMedia, remote_mt::RtpDtmf);
    RemoteWrite(&m, m.Root(), RemoteRtpDtmf{{id, callId}, digit, payloadType});
    Send(&m, "RemoteServicesIMedia::RtpDtmf:");
}

void RemoteServicesIMedia::RecordingOn(bool on)
{
    RemoteMessage m(RemoteInterface::IMedia, remote_mt::RecordingOn);
    RemoteWrite(&m, m.Root(), RemoteRecordingOn{{id, callId}, on});
    Send(&m, "RemoteServicesIMedia::RecordingOn:");
}

void RemoteServicesIMedia::RewriteIceCredentials(const char* usr, const char* pwd)
{
    RemoteMessage m(RemoteInterface::IMedia, remote_mt::RewriteIceCredentials);
    RemoteWrite(&m, m.Root(), RemoteIceCredentials{{id, callId}, usr, pwd});
    Send(&m, "RemoteServicesIMedia::RewriteIceCredentials:");
}

void RemoteServicesIMedia::CleanSrtpKeys()
{
    RemoteMessage m(RemoteInterface::IMedia, remote_mt::CleanSrtpKeys);
    AddIds(&m);
    Send(&m, "RemoteServicesIMedia::CleanSrtpKeys:");
}

void RemoteServicesIMedia::Close()
{
    // One close, one completion.
    if (closed) return;
    closed = true;
    RemoteMessage m(RemoteInterface::IMedia, remote_mt::Close);
    AddIds(&m);
    Send(&m, "RemoteServicesIMedia::Close:");
    posts.Request();
}

void RemoteServicesIMedia::FinalClose()
{
    user->MediaCloseComplete(this);
}

void RemoteServicesIMedia::Message(const char* mt, json_io* msg, u16 base)
{
    static const RemoteHandler<RemoteServicesIMedia> handlers[] = {
        {remote_mt::MediaInitializeComplete, &RemoteServicesIMedia::PeerInitializeComplete},
        {remote_mt::MediaConnectResult, &RemoteServicesIMedia::PeerConnectResult},
        {remote_mt::MediaEventReceived, &RemoteServicesIMedia::PeerEvent},
        {remote_mt::RecordingStopped, &RemoteServicesIMedia::PeerRecordingStopped},
        {remote_mt::RecordingStarted, &RemoteServicesIMedia::PeerRecordingStarted},
    };
    RemoteDispatch(handlers, this, mt, msg, base);
}

void RemoteServicesIMedia::PeerInitializeComplete(const json_io* msg, u16 base)
{
    u16 channels = RemoteChannelsOf(msg, base);
    if (channels == json_io::NONE) return;
    bool noCandidates = false;
    user->MediaInitializeComplete(this, RemoteReadChannels(msg, channels, mediaType, true, &noCandidates));
}

void RemoteServicesIMedia::PeerConnectResult(const json_io* msg, u16 base)
{
    RemoteConnectResult r;
    RemoteRead(msg, base, &r);
    // A failure without its text still is a failure.
    const char* error = r.error;
    if (!error && (!r.state || strcmp(r.state, remoteMediaConnected))) error = r.state ? r.state : remoteMediaFailed;
    user->MediaConnectResult(this, error);
}

void RemoteServicesIMedia::PeerEvent(const json_io* msg, u16 base)
{
    RemoteMediaEvent e;
    RemoteRead(msg, base, &e);
    unsigned event = (unsigned)e.event;
    if (event != CHANNEL_MEDIA_ERROR) {
        user->MediaEventReceived(this, event, nullptr);
        return;
    }
    // The record belongs to the user.
    user->MediaEventReceived(this, event, new MediaChannelError((int)e.code, e.errorText, nullptr));
}

void RemoteServicesIMedia::PeerRecordingStopped(const json_io* msg, u16 base)
{
    RemoteRecordingStopped r;
    RemoteRead(msg, base, &r);
    user->RecordingStopped(this, r.error);
}

void RemoteServicesIMedia::PeerRecordingStarted(const json_io*, u16)
{
    user->RecordingStarted(this);
}
