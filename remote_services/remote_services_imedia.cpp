#include "remote_services/remote_services_imedia.h"

#include <cstring>

#include "media/media_config.h"
#include "remote_services/remote_media_description.h"
#include "remote_services/remote_message.h"
#include "sdk/common/json/json.h"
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
    m->Int(m->Root(), "id", id);
    m->Int(m->Root(), "callId", callId);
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
    RemoteMessage m("IMedia", "Initialize");
    u16 r = m.Root();
    AddIds(&m);
    m.Int(r, "minPort", minPort);
    m.Int(r, "maxPort", maxPort);
    m.String(r, "stunServers", stunServers);
    m.String(r, "turnServers", turnServers);
    m.String(r, "turnUsername", turnUsername);
    m.String(r, "turnPassword", turnPassword);
    m.Int(r, "mediaType", type);
    m.Bool(r, "stunSlow", stunSlow);
    m.Bool(r, "turnOnly", turnOnly);
    m.Bool(r, "iceNoHost", iceNoHost);
    m.Bool(r, "rtpOverTcp", rtpOverTcp);
    m.String(r, "hostPbx", hostPbx);
    m.Bool(r, "noVpnAddresses", noVpnAddresses);
    m.Bool(r, "rtcpMux", rtcpMux);
    m.Bool(r, "recordOn", recordOn);
    char guid[33];
    if (recordingGuid) {
        str::bytes_to_hex(recordingGuid, 16, guid);
        m.String(r, "recordingGuid", guid);
    }
    m.String(r, "recordingUrl", recordingUrl);
    m.Bool(r, "recordRtpStream", recordRtpStream);
    m.String(r, "currentUserSip", currentUserSip);
    m.String(r, "recordingUsername", recordingUsername);
    m.String(r, "recordingPassword", recordingPassword);
    m.String(r, "excludeInterfaces", excludeInterfaces);
    Send(&m, "RemoteServicesIMedia::Initialize:");
    // The user's audio or video channel may have waited for the id.
    owner->SetUMediaIoChannel(CallUser(), ToInt(mediaType), id);
}

void RemoteServicesIMedia::Connect(MediaConfig* remote, u8 iceRole, int dtlsRole)
{
    RemoteMessage m("IMedia", "Connect");
    AddIds(&m);
    RemoteWriteChannels(&m, m.Root(), remote, mediaType, false, log, remoteServicesLogFlag);
    m.Bool(m.Root(), "iceRemoteRole", iceRole != 0);
    m.Int(m.Root(), "remoteDtlsRole", dtlsRole);
    Send(&m, "RemoteServicesIMedia::Connect:");
    if (remote) {
        remote->Destroy();
        delete remote;
    }
}

void RemoteServicesIMedia::RtpDtmf(char digit, u8 payloadType)
{
    RemoteMessage m("IMedia", "RtpDtmf");
    AddIds(&m);
    m.Int(m.Root(), "digit", digit);
    m.Int(m.Root(), "pt", payloadType);
    Send(&m, "RemoteServicesIMedia::RtpDtmf:");
}

void RemoteServicesIMedia::RecordingOn(bool on)
{
    RemoteMessage m("IMedia", "RecordingOn");
    AddIds(&m);
    m.Bool(m.Root(), "on", on);
    Send(&m, "RemoteServicesIMedia::RecordingOn:");
}

void RemoteServicesIMedia::RewriteIceCredentials(const char* usr, const char* pwd)
{
    RemoteMessage m("IMedia", "RewriteIceCredentials");
    AddIds(&m);
    m.String(m.Root(), "usr", usr);
    m.String(m.Root(), "pwd", pwd);
    Send(&m, "RemoteServicesIMedia::RewriteIceCredentials:");
}

void RemoteServicesIMedia::CleanSrtpKeys()
{
    RemoteMessage m("IMedia", "CleanSrtpKeys");
    AddIds(&m);
    Send(&m, "RemoteServicesIMedia::CleanSrtpKeys:");
}

void RemoteServicesIMedia::Close()
{
    // One close, one completion.
    if (closed) return;
    closed = true;
    RemoteMessage m("IMedia", "Close");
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
    if (!strcmp(mt, "MediaInitializeComplete")) {
        u16 channels = msg->get_object(base, "channels");
        if (channels == json_io::NONE) return;
        bool noCandidates = false;
        user->MediaInitializeComplete(this, RemoteReadChannels(msg, channels, mediaType, true, &noCandidates));
    }
    else if (!strcmp(mt, "MediaConnectResult")) {
        // A failure without its text still is a failure.
        const char* error = msg->get_string(base, "error");
        const char* state = msg->get_string(base, "state");
        if (!error && (!state || strcmp(state, "connected"))) error = state ? state : "failed";
        user->MediaConnectResult(this, error);
    }
    else if (!strcmp(mt, "MediaEventReceived")) {
        MediaEvent(msg, base);
    }
    else if (!strcmp(mt, "RecordingStopped")) {
        user->RecordingStopped(this, msg->get_string(base, "error"));
    }
    else if (!strcmp(mt, "RecordingStarted")) {
        user->RecordingStarted(this);
    }
}

void RemoteServicesIMedia::MediaEvent(json_io* msg, u16 base)
{
    unsigned event = (unsigned)msg->get_int(base, "event");
    if (event != CHANNEL_MEDIA_ERROR) {
        user->MediaEventReceived(this, event, nullptr);
        return;
    }
    // The record belongs to the user.
    MediaChannelError* e =
        new MediaChannelError((int)msg->get_unsigned(base, "code"), msg->get_string(base, "errorText"), nullptr);
    user->MediaEventReceived(this, event, e);
}
