// A media channel on 127.0.0.2 gathers against coturn on 127.0.0.1: a relayed candidate through
// its TURN server for the RTP and the RTCP component, beside its host candidate (its STUN server
// maps it to its own host address, which is not listed twice); with a wrong TURN password the
// channel keeps the failure as its TURN outcome and gathers without a relay, and a STUN name
// that does not resolve is reported.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "media/media_config.h"
#include "media/session/media_channel.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/socket/tcpsocket_provider.h"
#include "sdk/common/socket/udpsocket_provider.h"
#include "test/interop/media/turn/coturn_server.h"
#include "test/media/session/channel_owner.h"

namespace {

using namespace coturn_test;

const char* const kPassword = "turnpassword";

class MediaChannelCoturnTest : public ::testing::Test, public UTimer {
protected:
    void SetUp() override { mux = IoMux::Create(false, 0, false); }
    void TearDown() override
    {
        owner.reset();
        delete mux;
    }
    void TimerOnTimeout(ITimer*) override
    {
        ADD_FAILURE() << "gathering did not finish";
        if (owner->channel) owner->channel->disconnect(nullptr, 1);
    }

    // Gathers with the given servers and password, then closes the channel.
    void Gather(const std::string& stun, const std::string& turn, const char* password)
    {
        owner = std::make_unique<ChannelOwner>();
        owner->SetCredentials("usr1", "passwordpasswordpasswo");
        MediaChannelParams p = ChannelParams(mux, &udp, &tcp, owner.get(), "127.0.0.2", MEDIA_TYPE_AUDIO, 0, 0);
        p.minPort = 41000;
        p.maxPort = 41999;
        p.stunServers = stun.c_str();
        p.turnServers = turn.c_str();
        p.turnUsername = kUser;
        p.turnPassword = password;
        ITimer watchdog(mux, this);
        owner->onGathered = [&] {
            watchdog.Cancel();
            if (owner->channel->TurnError()) turnCode = owner->channel->TurnError()->code;
            owner->channel->disconnect(nullptr, 1);
        };
        owner->onClosed = [this] { mux->Shutdown(); };
        owner->channel = new MediaChannel(p);
        watchdog.Start(15000);
        mux->Run();
    }

    std::vector<const IceCandidate*> OfType(int type)
    {
        std::vector<const IceCandidate*> out;
        for (IceCandidate* c = owner->local.ice->candidates.first; c; c = c->next)
            if (c->type == type) out.push_back(c);
        return out;
    }

    IoMux* mux = nullptr;
    UDPSocketProvider udp;
    TCPSocketProvider tcp;
    std::unique_ptr<ChannelOwner> owner;
    int turnCode = -1;
};

TEST_F(MediaChannelCoturnTest, RelayedBesideHost)
{
    Coturn server(kPassword, {});
    ASSERT_TRUE(server.ready);
    std::string at = "127.0.0.1:" + std::to_string(server.port);
    Gather(at, at, kPassword);
    EXPECT_EQ(owner->gathered, 1);
    EXPECT_TRUE(owner->haveRelay);
    EXPECT_FALSE(owner->haveSrflx);
    std::vector<const IceCandidate*> relay = OfType(ICE_CANDIDATE_RELAY);
    ASSERT_EQ(relay.size(), 1u);
    EXPECT_STREQ(relay[0]->addr, "127.0.0.1");
    EXPECT_STREQ(relay[0]->r_addr, "127.0.0.2");
    EXPECT_NE(relay[0]->rtp, 0);
    EXPECT_NE(relay[0]->rtcp, 0);
    EXPECT_EQ(OfType(ICE_CANDIDATE_HOST).size(), 1u);
    EXPECT_EQ(turnCode, 0);  // the empty record of a successful allocation
}

TEST_F(MediaChannelCoturnTest, WrongTurnPassword)
{
    Coturn server(kPassword, {});
    ASSERT_TRUE(server.ready);
    std::string at = "127.0.0.1:" + std::to_string(server.port);
    Gather("stun.invalid", at, "not the password");
    EXPECT_EQ(owner->gathered, 1);
    EXPECT_FALSE(owner->haveRelay);
    EXPECT_TRUE(OfType(ICE_CANDIDATE_RELAY).empty());
    EXPECT_EQ(turnCode, MEDIA_ERROR_TURN | 0x401);
    EXPECT_EQ(owner->errors, std::vector<std::string>{"DNS name of STUN server 1 could not be resolved"});
}

} // namespace
