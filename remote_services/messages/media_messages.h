#pragma once
// The media messages of one media session, each addressed by the (id, callId) of its media: the
// proxy's calls ("IMedia") and the executor's reports ("UMedia"). The media descriptions they
// carry ("channels") are remote_media_description.h's.
#include "remote_services/messages/device_messages.h"

namespace remote_mt {
inline constexpr char CreateMedia[] = "CreateMedia";
inline constexpr char Connect[] = "Connect";
inline constexpr char RtpDtmf[] = "RtpDtmf";
inline constexpr char RecordingOn[] = "RecordingOn";
inline constexpr char RewriteIceCredentials[] = "RewriteIceCredentials";
inline constexpr char CleanSrtpKeys[] = "CleanSrtpKeys";
inline constexpr char MediaInitializeComplete[] = "MediaInitializeComplete";
inline constexpr char MediaConnectResult[] = "MediaConnectResult";
inline constexpr char MediaEventReceived[] = "MediaEventReceived";
inline constexpr char RecordingStopped[] = "RecordingStopped";
inline constexpr char RecordingStarted[] = "RecordingStarted";
inline constexpr char MediaCloseComplete[] = "MediaCloseComplete";
}  // namespace remote_mt

// The address of every media message, first after the envelope.
struct RemoteMediaIds {
    int id = 0;
    int callId = 0;
};

template <class V, RemoteMessageOf<RemoteMediaIds> M> void Members(V& v, M& m)
{
    v.Number("id", m.id);
    v.Number("callId", m.callId);
}

struct RemoteCreateMedia {
    RemoteMediaIds ids;
    int mediaType = 0;
};

template <class V, RemoteMessageOf<RemoteCreateMedia> M> void Members(V& v, M& m)
{
    Members(v, m.ids);
    v.Number("mediaType", m.mediaType);
}

// "Initialize": the arguments of IMedia::Initialize that cross the link (not the providers,
// drop rates or codec assignments, which are the executor's). recordingGuid is the GUID's hex
// text.
struct RemoteInitializeMedia {
    RemoteMediaIds ids;
    int minPort = 0;
    int maxPort = 0;
    const char* stunServers = nullptr;
    const char* turnServers = nullptr;
    const char* turnUsername = nullptr;
    const char* turnPassword = nullptr;
    int mediaType = 0;
    bool stunSlow = false;
    bool turnOnly = false;
    bool iceNoHost = false;
    bool rtpOverTcp = false;
    const char* hostPbx = nullptr;
    bool noVpnAddresses = false;
    bool rtcpMux = false;
    bool recordOn = false;
    const char* recordingGuid = nullptr;
    const char* recordingUrl = nullptr;
    bool recordRtpStream = false;
    const char* currentUserSip = nullptr;
    const char* recordingUsername = nullptr;
    const char* recordingPassword = nullptr;
    const char* excludeInterfaces = nullptr;
};

template <class V, RemoteMessageOf<RemoteInitializeMedia> M> void Members(V& v, M& m)
{
    Members(v, m.ids);
    v.Number("minPort", m.minPort);
    v.Number("maxPort", m.maxPort);
    v.Text("stunServers", m.stunServers);
    v.Text("turnServers", m.turnServers);
    v.Text("turnUsername", m.turnUsername);
    v.Text("turnPassword", m.turnPassword);
    v.Number("mediaType", m.mediaType);
    v.Flag("stunSlow", m.stunSlow);
    v.Flag("turnOnly", m.turnOnly);
    v.Flag("iceNoHost", m.iceNoHost);
    v.Flag("rtpOverTcp", m.rtpOverTcp);
    v.Text("hostPbx", m.hostPbx);
    v.Flag("noVpnAddresses", m.noVpnAddresses);
    v.Flag("rtcpMux", m.rtcpMux);
    v.Flag("recordOn", m.recordOn);
    v.Text("recordingGuid", m.recordingGuid);
    v.Text("recordingUrl", m.recordingUrl);
    v.Flag("recordRtpStream", m.recordRtpStream);
    v.Text("currentUserSip", m.currentUserSip);
    v.Text("recordingUsername", m.recordingUsername);
    v.Text("recordingPassword", m.recordingPassword);
    v.Text("excludeInterfaces", m.excludeInterfaces);
}

// What follows the remote description ("channels") in "Connect".
struct RemoteConnectRoles {
    bool iceRemoteRole = false;
    int remoteDtlsRole = 0;
};

template <class V, RemoteMessageOf<RemoteConnectRoles> M> void Members(V& v, M& m)
{
    v.Flag("iceRemoteRole", m.iceRemoteRole);
    v.Number("remoteDtlsRole", m.remoteDtlsRole);
}

struct RemoteRtpDtmf {
    RemoteMediaIds ids;
    int digit = 0;
    int pt = 0;
};

template <class V, RemoteMessageOf<RemoteRtpDtmf> M> void Members(V& v, M& m)
{
    Members(v, m.ids);
    v.Number("digit", m.digit);
    v.Number("pt", m.pt);
}

struct RemoteRecordingOn {
    RemoteMediaIds ids;
    bool on = false;
};

template <class V, RemoteMessageOf<RemoteRecordingOn> M> void Members(V& v, M& m)
{
    Members(v, m.ids);
    v.Flag("on", m.on);
}

struct RemoteIceCredentials {
    RemoteMediaIds ids;
    const char* usr = nullptr;
    const char* pwd = nullptr;
};

template <class V, RemoteMessageOf<RemoteIceCredentials> M> void Members(V& v, M& m)
{
    Members(v, m.ids);
    v.Text("usr", m.usr);
    v.Text("pwd", m.pwd);
}

// "MediaConnectResult": state "connected", or "failed" with the error.
struct RemoteConnectResult {
    RemoteMediaIds ids;
    const char* state = nullptr;
    const char* error = nullptr;
};

template <class V, RemoteMessageOf<RemoteConnectResult> M> void Members(V& v, M& m)
{
    Members(v, m.ids);
    v.Text("state", m.state);
    v.Text("error", m.error);
}

// "MediaEventReceived": an error event carries its code and text.
struct RemoteMediaEvent {
    RemoteMediaIds ids;
    int event = 0;
    const char* kind = nullptr;
    bool hasCode = false;
    unsigned code = 0;
    const char* errorText = nullptr;
};

template <class V, RemoteMessageOf<RemoteMediaEvent> M> void Members(V& v, M& m)
{
    Members(v, m.ids);
    v.Number("event", m.event);
    v.Text("kind", m.kind);
    v.OptionalNumber("code", m.code, m.hasCode);
    v.Text("errorText", m.errorText);
}

// "RecordingStopped" names its error before the ids.
struct RemoteRecordingStopped {
    const char* error = nullptr;
    RemoteMediaIds ids;
};

template <class V, RemoteMessageOf<RemoteRecordingStopped> M> void Members(V& v, M& m)
{
    v.Text("error", m.error);
    Members(v, m.ids);
}

// The states of "MediaConnectResult".
inline constexpr char remoteMediaConnected[] = "connected";
inline constexpr char remoteMediaFailed[] = "failed";
