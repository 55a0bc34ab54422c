#pragma once
// The remote-services road with doubles as the audio and ringer services: RTP of the call's
// channel is what the test sends and receives through the fake channel.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "remote_services/messages/remote_media_description.h"
#include "remote_services/messages/remote_message.h"
#include "sdk/common/json/json.h"
#include "test/media/session/media_user.h"
#include "test/remote_services/remote_executor_doubles.h"
#include "test/remote_services/road/remote_road_host.h"

class RemoteRoadTest : public RemoteRoadHost {
protected:
    void SetUp() override
    {
        RemoteRoadHost::SetUp();
        peerContext->SetDTLS(true);
        StartHost(&audioIo, &ringerIo);
    }

    // The first steps of a call: the client is admitted and starts the call with its audio
    // channel of coder, then whatever more.
    SocketScript& StartCall(SocketScript& script, int coder, std::function<void()> more)
    {
        return Admit(script, [this, coder, more] {
            call.StartCall(coder, "127.0.0.3,127.0.0.1");
            if (more) more();
        });
    }

    // The peer has the other address; the executor's media is told to leave it alone.
    void StartPeer()
    {
        peer = provider->CreateMedia(mux, &peerUser, nullptr, 0);
        peer->Initialize(&udp, &tcp, peerContext.get(), 43000, 43999, nullptr, nullptr, nullptr, nullptr, 0, false,
                         false, false, false, 0, 0, nullptr, false, nullptr, true, nullptr, "127.0.0.2,127.0.0.1",
                         nullptr, nullptr, false, false, nullptr, nullptr, nullptr);
    }
    // The client hands the peer's description to the executor, and the executor's to the peer.
    void ExchangeDescriptions()
    {
        std::string text = call.messages[(size_t)call.Find("MediaInitializeComplete")];
        auto json = std::make_unique<json_io>(&text[0]);
        ASSERT_TRUE(json->decode());
        bool noCandidates = false;
        MediaConfig* local = RemoteReadChannels(json.get(), json->get_object(0, "channels"), MediaType::Audio, true, &noCandidates);
        ASSERT_NE(local->ice, nullptr) << text;
        EXPECT_EQ(local->ice->count, 1) << text;
        peer->Connect(local, 0, 1);
        RemoteMessage connect("IMedia", "Connect");
        connect.Int(connect.Root(), "id", 0);
        connect.Int(connect.Root(), "callId", 1);
        RemoteWriteChannels(&connect, connect.Root(), peerUser.locals.back(), MediaType::Audio, false, nullptr, 0);
        connect.Bool(connect.Root(), "iceRemoteRole", true);
        connect.Int(connect.Root(), "remoteDtlsRole", 2);
        connect.Send(&client, nullptr, 0, "Connect");
    }
    // count packets each way between the peer and the call's channel.
    void SendRtp(int count)
    {
        byte packet[160];
        for (int i = 0; i < count; i++) {
            memset(packet, i, sizeof(packet));
            peer->RtpSend(packet, sizeof(packet), (u32)(160 * i), 0, 0, false);
            audioIo.lastChannel->user->MediaIoRtpSend(packet, sizeof(packet), (u32)(160 * i), 0, false);
        }
    }
    size_t ChannelPackets()
    {
        size_t n = 0;
        for (const std::string& e : r.events)
            if (e.rfind("channel RtpRecv 160", 0) == 0) n++;
        return n;
    }

    std::unique_ptr<ISSLSocketContext> peerContext{GetSSLProvider()->CreateSSLSocketContext(nullptr)};
    FakeAudioIo audioIo{&r};
    FakeRingerIo ringerIo{&r};
    RecordingMediaUser peerUser;
    IMedia* peer = nullptr;
};

