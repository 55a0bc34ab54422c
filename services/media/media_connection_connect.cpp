// "ConnectChannel" with the remote configuration it carries, its answer and the opening of the
// media I/O channel; "ReleaseChannel".
#include <cstdlib>
#include <cstring>

#include "media/media_names.h"
#include "sdk/common/app_platform/app_log.h"
#include "sdk/common/json/json.h"
#include "sdk/common/text/str_dup.h"
#include "services/media/app_client_media_session.h"
#include "services/media/media_connection.h"
#include "services/media/media_message.h"

namespace {

int DtlsRole(const char* name)
{
    for (int role = 0; role < 5; role++)
        if (name && !strcmp(name, DtlsRoleName(role))) return role;
    return 0;
}

int CoderOf(const char* name)
{
    int coder = CodecByName(name);
    return coder ? coder : CodecByName2(name);
}

void ReadCodecs(json_io& msg, u16 channels, MediaConfig* config)
{
    ForEachObject(msg, msg.get_array(channels, "ch"), [&](u16 o) {
        Codec* c = new Codec();
        c->coder = CoderOf(msg.get_string(o, "coder"));
        c->xmit = msg.get_int(o, "xmit");
        c->recv = msg.get_int(o, "recv");
        c->addr = str_dup(msg.get_string(o, "addr"));
        c->port = msg.get_int(o, "port");
        c->mcAddr = str_dup(msg.get_string(o, "mc_addr"));
        c->mcPort = msg.get_int(o, "mc_port");
        c->flags = msg.get_int(o, "flags");
        bool ptPresent = false;
        int pt = msg.get_int(o, "pt", &ptPresent);
        c->pt = ptPresent ? pt : CodecDefaultPt(c->coder);
        config->codecs.push_back(c);
        if (c->addr && !config->addr) {
            config->addr = str_dup(c->addr);
            config->port = (u16)c->port;
        }
        if (c->mcAddr && c->mcPort && !config->mcAddr) {
            config->mcAddr = str_dup(c->mcAddr);
            config->mcPort = (u16)c->mcPort;
        }
    });
}

MediaIceConfig* ReadIce(json_io& msg, u16 ice, bool rtcpMux)
{
    MediaIceConfig* config = new MediaIceConfig();
    config->usr = str_dup(msg.get_string(ice, "usr"));
    config->pwd = str_dup(msg.get_string(ice, "pwd"));
    config->fingerprint = str_dup(msg.get_string(ice, "fingerprint"));
    config->rtcpMux = rtcpMux;
    ForEachObject(msg, msg.get_array(ice, "candidate"), [&](u16 o) {
        int type = IceCandidateTypeByName(msg.get_string(o, "type"));
        if (type < 0) return;
        IceCandidate* c = new IceCandidate();
        c->type = type;
        c->addr = str_dup(msg.get_string(o, "addr"));
        c->r_addr = str_dup(msg.get_string(o, "r_addr"));
        c->foundation = str_dup(msg.get_string(o, "foundation"));
        c->rtp = (u16)msg.get_unsigned(o, "rtp");
        c->rtcp = (u16)msg.get_unsigned(o, "rtcp");
        c->r_rtp = (u16)msg.get_unsigned(o, "r_rtp");
        c->r_rtcp = (u16)msg.get_unsigned(o, "r_rtcp");
        c->rtp_prio = msg.get_unsigned(o, "rtp_prio");
        c->rtcp_prio = msg.get_unsigned(o, "rtcp_prio");
        config->candidates.push_back(c);
        config->count++;
    });
    return config;
}

}  // namespace

void MediaConnection::ConnectChannel(json_io& msg, u16 base)
{
    MediaConfig* config = new MediaConfig();
    config->type = ToInt(type);
    config->dtmfPt = 101;
    u16 channels = msg.get_object(base, "channels");
    if (channels != json_io::NONE) {
        ReadCodecs(msg, channels, config);
        const char* iceName = IceObjectName(type);
        u16 ice = iceName ? msg.get_object(channels, iceName) : json_io::NONE;
        if (ice != json_io::NONE) {
            bool rtcpMux = type == MediaType::Audio   ? msg.get_bool(channels, "audio_rtcp_mux")
                           : type == MediaType::Video ? msg.get_bool(channels, "video_rtcp_mux")
                                                      : false;
            config->ice = ReadIce(msg, ice, rtcpMux);
        }
    }
    const char* remoteIceRole = msg.get_string(base, "remoteIceRole");
    const char* remoteDtlsRole = msg.get_string(base, "remoteDtlsRole");
    const char* role = msg.get_string(base, "role");
    if (channels == json_io::NONE || (!(remoteIceRole && remoteDtlsRole) && !role)) {
        config->Destroy();
        delete config;
        MediaConnectResult(media, "MessageError");
        return;
    }
    if (config->codecs.first && config->codecs.first->coder) codec = config->codecs.first->coder;
    if (type == MediaType::Video) {
        const char* kind = msg.get_string(base, "type");
        IVideoIo* video = static_cast<IVideoIo*>(deviceIo);
        if (kind && !strcmp(kind, "RemoteRtp"))
            video->StartRemoteVideoEncoder(session, channelId, codec);
        else if (kind && !strcmp(kind, "LocalVideoStream"))
            video->StartLocalVideoEncoder(session, channelId, codec, false);
    }
    if (remoteIceRole && remoteDtlsRole)
        media->Connect(config, !strcmp(remoteIceRole, "controlling") ? 1 : 0, DtlsRole(remoteDtlsRole));
    else
        media->Connect(config, strcmp(role, "controlling") ? 1 : 0, 0);
}

void MediaConnection::MediaConnectResult(IMedia* m, const char* error)
{
    InstanceLogPrintf(log, appLogFlag, "MediaConnection(%p)::MediaConnectResult error=%d mediaChannel=%p mediaCodec=%d",
                      this, error != nullptr, mediaIoChannel, codec);
    // A connection on its way out opens nothing more and tells nobody.
    if (closed || releasing) return;
    MediaMessage r("ConnectChannelResult");
    r.String(r.Root(), "channel", channelId);
    r.String(r.Root(), "type", StreamKindName(streamKind));
    if (error) {
        r.String(r.Root(), "state", "failed");
        r.String(r.Root(), "error", error);
    } else {
        r.String(r.Root(), "state", "connected");
        OpenChannel();
    }
    r.SendOn(session);
}

void MediaConnection::OpenChannel()
{
    if (!mediaIoChannel) return;
    if (IsVideo(type))
        static_cast<IVideoIoChannel*>(mediaIoChannel)->Initialize(session, channelId, codec, streamKind, false);
    else if (type == MediaType::AppSharing)
        static_cast<IAppSharingIoChannel*>(mediaIoChannel)->Initialize(session, channelId, codec);
    else if (type == MediaType::Audio)
        static_cast<IAudioIo*>(deviceIo)->InitializeChannel(static_cast<IAudioIoChannel*>(mediaIoChannel), codec,
                                                            false, 20);
    mediaIoChannel->Open();
}

void MediaConnection::ReleaseChannel(json_io& msg, u16 base)
{
    const char* kind = msg.get_string(base, "type");
    if (type == MediaType::Video && kind && !strcmp(kind, "LocalVideoStream"))
        static_cast<IVideoIo*>(deviceIo)->StopLocalVideoEncoder(session, channelId, codec);
    releasing = true;
    if (closing) return;
    closing = true;
    media->Close();
}
