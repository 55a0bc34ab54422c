#pragma once
// The session side of one media channel for tests: it keeps the candidates the channel
// gathers in its local record, answers the coder queries with one coder of the channel's media
// type, records what the channel reports, and deletes the channel when it has closed. Hooks
// let a test act on gathering done, connect outcomes and received media. Calls the test makes
// through calls must not see an outcome or the close inside them.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "appsharing/endpoint/app_sharing_endpoint.h"
#include "media/media.h"
#include "media/media_config.h"
#include "media/session/media_channel.h"
#include "test/media/session/media_event_records.h"
#include "test/sdk/common/loop/no_result_inside_call.h"

class ChannelOwner final : public UMediaChannel, public UMedia {
public:
    ChannelOwner()
    {
        local.ice = new MediaIceConfig();
        local.remoteDtmfPt = 101;
    }
    ~ChannelOwner()
    {
        EXPECT_TRUE(calls.NoneInside());
        delete channel;
        local.Destroy();
    }

    // UMediaChannel.
    IMedia* ChannelMedia() override { return nullptr; }
    UMedia* ChannelUser() override { return this; }
    bool addIceCandidate(IceCandidate* c) override
    {
        if (refuseCandidates) return false;
        c->foundation = strdup(std::to_string(local.ice->count).c_str());
        local.ice->count++;
        local.ice->candidates.push_back(c);
        return true;
    }
    void tryMediaInitialized(bool srflx, bool relay) override
    {
        gathered++;
        haveSrflx = srflx;
        haveRelay = relay;
        if (onGathered) onGathered();
    }
    bool iceClaimNomination() override { return true; }
    void disconnectIcePath(MediaChannel*, int reason, const MediaTurnError* turn) override
    {
        calls.Result("disconnectIcePath");
        results.push_back(reason);
        if (turn) turnCode = turn->code;
        if (onResult) onResult(reason);
    }
    void channelDisconnected(MediaChannel* c) override
    {
        EXPECT_EQ(c, channel);
        calls.Result("channelDisconnected");
        order.push_back("closed");
        delete channel;
        channel = nullptr;
        if (onClosed) onClosed();
    }

    // UMedia.
    void MediaInitializeComplete(IMedia*, MediaConfig*) override {}
    void MediaConnectResult(IMedia*, const char*) override {}
    void MediaRtpSendResult(IMedia*, unsigned, unsigned, unsigned) override { sendResults++; }
    void MediaEndpointEvent(IMedia*, uintptr_t, uintptr_t, uintptr_t, uintptr_t) override {}
    void MediaRtpRecvResult(IMedia*, const byte* data, int len, u32 timestamp, i16 difference, bool) override
    {
        received.emplace_back(data, data + len);
        timestamps.push_back(timestamp);
        differences.push_back(difference);
        if (onMedia) onMedia();
    }
    void MediaSctpRecvResult(IMedia*, const byte* data, int len) override
    {
        received.emplace_back(data, data + len);
        if (onMedia) onMedia();
    }
    void MediaSctpRecvAck(IMedia*, unsigned number) override
    {
        acked.push_back(number);
        if (onMedia) onMedia();
    }
    void MediaCloseComplete(IMedia*) override {}
    void MediaEventReceived(IMedia*, unsigned type, void* data) override
    {
        if (type == MEDIA_EVENT_PLI) pli++;
        std::string text = TakeMediaEvent(type, data);
        if (type == CHANNEL_MEDIA_ERROR || type == CHANNEL_MEDIA_NO_ENCRYPTION) errors.push_back(text);
        if (type == MEDIA_EVENT_PLI && onMedia) onMedia();
    }
    void MediaRtpRecv(IMedia*, const char* addr, u16 port, u32, u16) override { firstFrom = addr; }
    void MediaRtpDtmfNearStart(IMedia*, char) override {}
    void MediaRtpDtmfNear(IMedia*, char digit) override
    {
        dtmf += digit;
        if (onMedia) onMedia();
    }
    int AvailableAudioCoder(int) override { return 2; }
    int AvailableVideoCoder(int) override { return 129; }
    int AvailableAppSharingCoder(int) override { return 192; }
    int AvailableAudioCoders() override { return 1; }
    int AvailableVideoCoders() override { return 1; }
    int AvailableAppSharingCoders() override { return 1; }
    void RecordingStopped(IMedia*, const char*) override {}
    void RecordingStarted(IMedia*) override {}

    // A remote record for a peer from this side's local record, with the given first coder and
    // payload type; ICE and fingerprint as gathered.
    MediaConfig* Describe(MediaType type, int coder, int pt, bool withIce = true) const
    {
        MediaConfig* c = new MediaConfig();
        c->type = ToInt(type);
        c->remoteDtmfPt = 101;
        c->dtmfPt = 101;
        Codec* codec = new Codec();
        codec->coder = coder;
        codec->pt = pt;
        c->codecs.push_back(codec);
        if (!withIce) return c;
        c->ice = new MediaIceConfig();
        c->ice->usr = strdup(local.ice->usr ? local.ice->usr : "");
        c->ice->pwd = strdup(local.ice->pwd ? local.ice->pwd : "");
        if (local.ice->fingerprint) c->ice->fingerprint = strdup(local.ice->fingerprint);
        c->ice->rtcpMux = local.ice->rtcpMux;
        for (IceCandidate* from = local.ice->candidates.first; from; from = from->next) {
            IceCandidate* to = new IceCandidate();
            to->addr = from->addr ? strdup(from->addr) : nullptr;
            to->r_addr = from->r_addr ? strdup(from->r_addr) : nullptr;
            to->rtp = from->rtp;
            to->rtcp = from->rtcp;
            to->r_rtp = from->r_rtp;
            to->r_rtcp = from->r_rtcp;
            to->rtp_prio = from->rtp_prio;
            to->rtcp_prio = from->rtcp_prio;
            to->type = from->type;
            c->ice->candidates.push_back(to);
            c->ice->count++;
        }
        return c;
    }
    void SetCredentials(const char* usr, const char* pwd, bool rtcpMux = false)
    {
        local.ice->rtcpMux = rtcpMux;
        local.ice->usr = strdup(usr);
        local.ice->pwd = strdup(pwd);
    }

    MediaConfig local;
    MediaChannel* channel = nullptr;
    NoResultInsideCall calls;
    bool refuseCandidates = false;
    int gathered = 0;
    bool haveSrflx = false, haveRelay = false;
    std::vector<int> results;
    int turnCode = -1;
    std::vector<std::vector<byte>> received;
    std::vector<u32> timestamps;
    std::vector<i16> differences;
    int pli = 0;
    bool expectPli = false;
    bool finished = false;
    std::vector<unsigned> acked;
    std::vector<std::string> errors;
    std::vector<std::string> order;
    std::string dtmf;
    std::string firstFrom;
    int sendResults = 0;
    std::function<void()> onGathered, onClosed, onMedia;
    std::function<void(int)> onResult;
};

// The parameters of a channel on addr with the owner's local record.
inline MediaChannelParams ChannelParams(IoMux* mux, ISocketProvider* udp, ISocketProvider* tcp, ChannelOwner* owner,
                                        const char* addr, MediaType mediaType, u16 minPort, u16 maxPort)
{
    MediaChannelParams p;
    p.udp = udp;
    p.tcp = tcp;
    p.iomux = mux;
    p.media = owner;
    p.mediaType = mediaType;
    p.localAddr = addr;
    p.minPort = minPort;
    p.maxPort = maxPort;
    p.local = &owner->local;
    p.log = nullptr;
    p.endpoints.sharing = AppSharingEndpointFactory::Instance();
    return p;
}
