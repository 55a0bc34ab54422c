// Everything that arrives on a media channel's sockets is outside input: a channel on 127.0.0.1,
// connected without ICE, takes each input as a datagram on its RTP or its RTCP socket, from its
// peer's address or from another one (the first byte chooses), through its demultiplexer
// (ChannelData, TURN, STUN, DTLS, RTCP, RTP with the address latch) in place.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "media/media.h"
#include "media/media_config.h"
#include "media/session/media_channel.h"
#include "media/session/media_channel_testing.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/socket/tcpsocket_provider.h"
#include "sdk/common/socket/udpsocket_provider.h"

namespace {

void freeEvent(unsigned type, void* data)
{
    if (type == CHANNEL_MEDIA_STATISTICS) delete (MediaStatistics*)data;
    if (type == CHANNEL_MEDIA_ERROR || type == CHANNEL_MEDIA_NO_ENCRYPTION) {
        MediaChannelError* e = (MediaChannelError*)data;
        free(e->errorText);
        free(e->src);
        delete e;
    }
}

class Owner final : public UMediaChannel, public UMedia {
public:
    IMedia* ChannelMedia() override { return nullptr; }
    UMedia* ChannelUser() override { return this; }
    bool addIceCandidate(IceCandidate*) override { return false; }
    void tryMediaInitialized(bool, bool) override
    {
        remote.type = ToInt(MediaType::Audio);
        remote.remoteDtmfPt = 101;
        Codec* c = new Codec();
        c->coder = 2;
        c->addr = strdup("127.0.0.1");
        c->port = 40000;
        remote.codecs.push_back(c);
        channel->Connect(&remote, 1, 0);
    }
    bool iceClaimNomination() override { return true; }
    void disconnectIcePath(MediaChannel*, int, const MediaTurnError*) override { mux->Shutdown(); }
    void channelDisconnected(MediaChannel*) override {}

    void MediaInitializeComplete(IMedia*, MediaConfig*) override {}
    void MediaConnectResult(IMedia*, const char*) override {}
    void MediaRtpSendResult(IMedia*, unsigned, unsigned, unsigned) override {}
    void MediaEndpointEvent(IMedia*, uintptr_t, uintptr_t, uintptr_t, uintptr_t) override {}
    void MediaRtpRecvResult(IMedia*, const byte* data, int len, u32, i16, bool) override
    {
        // The payload lies inside the datagram.
        if (len < 0 || (len && (data < at || data + len > at + size))) abort();
    }
    void MediaSctpRecvResult(IMedia*, const byte*, int) override {}
    void MediaSctpRecvAck(IMedia*, unsigned) override {}
    void MediaCloseComplete(IMedia*) override {}
    void MediaEventReceived(IMedia*, unsigned type, void* data) override { freeEvent(type, data); }
    void MediaRtpRecv(IMedia*, const char*, u16, u32, u16) override {}
    void MediaRtpDtmfNearStart(IMedia*, char) override {}
    void MediaRtpDtmfNear(IMedia*, char) override {}
    int AvailableAudioCoder(int) override { return 2; }
    int AvailableVideoCoder(int) override { return 0; }
    int AvailableAppSharingCoder(int) override { return 0; }
    int AvailableAudioCoders() override { return 1; }
    int AvailableVideoCoders() override { return 0; }
    int AvailableAppSharingCoders() override { return 0; }
    void RecordingStopped(IMedia*, const char*) override {}
    void RecordingStarted(IMedia*) override {}

    IoMux* mux = nullptr;
    MediaChannel* channel = nullptr;
    MediaConfig local, remote;
    const byte* at = nullptr;
    size_t size = 0;
};

// One channel for the whole run, bound and connected once; its loop has stopped, so that what
// the receive path starts (timers, posts) only queues.
Owner* Setup()
{
    static UDPSocketProvider udp;
    static TCPSocketProvider tcp;
    Owner* o = new Owner();
    o->local.ice = new MediaIceConfig();
    o->mux = IoMux::Create(false, 0, false);
    MediaChannelParams p;
    p.udp = &udp;
    p.tcp = &tcp;
    p.iomux = o->mux;
    p.media = o;
    p.localAddr = "127.0.0.1";
    p.minPort = 45000;
    p.maxPort = 45999;
    p.primary = true;
    p.local = &o->local;
    o->channel = new MediaChannel(p);
    o->mux->Run();
    return o;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Owner* owner = Setup();
    if (size < 2) return 0;
    bool rtcp = data[0] & 1;
    bool fromPeer = data[0] & 2;
    static const byte peer[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1};
    static const byte other[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 9};
    // An exact-size copy, so that a read past the end is seen.
    std::vector<byte> copy(data + 1, data + size);
    owner->at = copy.data();
    owner->size = copy.size();
    u16 port = fromPeer ? (rtcp ? 0 : 40000) : (u16)(data[0] << 4);
    MediaChannelTestingReceive(owner->channel, rtcp, copy.data(), copy.size(), fromPeer ? peer : other, port);
    return 0;
}
