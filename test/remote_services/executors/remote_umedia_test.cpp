// The media executor behind the Citrix instance: "IMedia" messages reach the local media with
// their arguments, the media's callbacks go back as "UMedia" messages, RTP moves between the
// media and the call's audio channel, and the executor goes only once its call is deleted and
// every media and channel of it has closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "media/media_config.h"
#include "sdk/common/text/str_dup.h"
#include "test/remote_services/remote_executor_fixture.h"
#include "test/remote_services/remote_local_description.h"
#include "test/sdk/common/logged_lines.h"

namespace {

class RemoteUMediaTest : public RemoteExecutorTest {
protected:
    FakeMedia* Media(size_t n) { return mediaProvider.made.at(n - 1); }
};

TEST_F(RemoteUMediaTest, MessagesReachTheMedia)
{
    ExpectEach({
        {R"({"inf":"IMedia","mt":"CreateMedia","id":0,"callId":1,"mediaType":0})", {"media1 created type=0"}},
        {R"({"inf":"IMedia","mt":"Initialize","id":0,"callId":1,"minPort":0,"maxPort":40010,"stunServers":"stun.x",)"
         R"("turnServers":"turn.x","turnUsername":"tu","turnPassword":"tp","mediaType":0,"stunSlow":true,)"
         R"("turnOnly":false,"iceNoHost":true,"rtpOverTcp":false,"hostPbx":"pbx","noVpnAddresses":true,)"
         R"("rtcpMux":true,"recordOn":false,"recordingGuid":"00112233AbCd","recordingUrl":"https://rec",)"
         R"("recordRtpStream":true,"currentUserSip":"sip:a","recordingUsername":"ru","recordingPassword":"rp",)"
         R"("excludeInterfaces":"vpn"})",
         {"media1 Initialize providers=1 ports=50000-40010 stun=stun.x turn=turn.x,tu,tp type=0 flags=10101101 "
          "drop=00 pbx=pbx assignments=13 exclude=vpn rec=https://rec,00112233abcd00000000000000000000,sip:a,ru,rp"}},
        // Absent ports take the defaults; no GUID is no GUID; flags are only the literal true.
        {R"({"inf":"IMedia","mt":"Initialize","id":0,"callId":1,"stunSlow":1,"turnOnly":"true"})",
         {"media1 Initialize providers=1 ports=50000-50099 stun=- turn=-,-,- type=0 flags=00000000 drop=00 pbx=- "
          "assignments=13 exclude=- rec=-,-,-,-,-"}},
        {R"({"inf":"IMedia","mt":"RecordingOn","id":0,"callId":1,"on":true})", {"media1 RecordingOn 1"}},
        {R"({"inf":"IMedia","mt":"RtpDtmf","id":0,"callId":1,"digit":53,"pt":357})", {"media1 RtpDtmf 5 pt=101"}},
        {R"({"inf":"IMedia","mt":"RewriteIceCredentials","id":0,"callId":1,"usr":"u2","pwd":"p2"})",
         {"media1 RewriteIceCredentials u2,p2"}},
        {R"({"inf":"IMedia","mt":"CleanSrtpKeys","id":0,"callId":1})", {"media1 CleanSrtpKeys"}},
        {R"({"inf":"IMedia","mt":"Hold","id":0,"callId":1})", {}},
        {R"({"inf":"IMedia","mt":"RecordingOn","id":1,"callId":1,"on":true})", {}},
        {R"({"inf":"IMedia","mt":"Close","id":0,"callId":1})", {"media1 Close"}},
    });
    // Once the close has completed there is no media to act on.
    Media(1)->user->MediaCloseComplete(Media(1));
    EXPECT_EQ(Take(), Events({"media1 deleted"}));
    Recv(R"({"inf":"IMedia","mt":"RecordingOn","id":0,"callId":1,"on":true})");
    EXPECT_EQ(Take(), Events{});
}

TEST_F(RemoteUMediaTest, ConnectReadsTheRemoteDescription)
{
    Recv(R"({"inf":"IMedia","mt":"CreateMedia","id":0,"callId":1,"mediaType":0})");
    Take();
    struct Case {
        const char* text;
        const char* want;
    } cases[] = {
        {R"({"inf":"IMedia","mt":"Connect","id":0,"callId":1,"channels":{"source":"REMOTE","audio_rtcp_mux":true,)"
         R"("audio_ice":{"usr":"ru","pwd":"rp","fingerprint":"rfp","candidate":[)"
         R"({"addr":"10.1.1.1","rtp":5000,"rtcp":5001,"type":"HOST","foundation":"1","rtp_prio":99},)"
         R"({"addr":"1.2.3.4","r_addr":"10.1.1.1","rtp":7000,"rtcp":7001,"r_rtp":5000,"type":"SRFLX"},)"
         R"({"addr":"5.6.7.8","rtp":70000,"type":"TURN"},"junk"]},)"
         R"("ch":[{"coder":"G722","xmit":1,"recv":1,"rate":16000,"number":4},)"
         R"({"coder":"g711_a","pt":96,"addr":"10.1.1.1","port":5000,"mc_addr":"239.1.1.1","mc_port":0},)"
         R"({"coder":"JRFB","mcAddr":"239.2.2.2","mc_addr":"239.3.3.3","mc_port":6000}]},)"
         R"("iceRemoteRole":true,"remoteDtlsRole":2})",
         "media1 Connect role=1,2 type=0 dtmf=101 addr=10.1.1.1:5000 mc=239.3.3.3:6000 codec=22/9/11/rate0 "
         "codec=1/96/00/rate0 codec=0/0/00/rate0 ice=ru,rp,rfp,mux1 cand=0:10.1.1.1:5000,5001(-:0)1/99 "
         "cand=1:1.2.3.4:7000,7001(10.1.1.1:5000)-/0 cand=3:5.6.7.8:4464,0(-:0)-/0"},
        // No "channels": a description of the media type alone.
        {R"({"inf":"IMedia","mt":"Connect","id":0,"callId":1})",
         "media1 Connect role=0,0 type=0 dtmf=101 addr=-:0 mc=-:0"},
        // An ICE object without candidates is no ICE part; a video ICE object is not audio's.
        {R"({"inf":"IMedia","mt":"Connect","id":0,"callId":1,"channels":{"audio_ice":{"usr":"x"}}})",
         "media1 Connect role=0,0 type=0 dtmf=101 addr=-:0 mc=-:0"},
        {R"({"inf":"IMedia","mt":"Connect","id":0,"callId":1,"channels":{"video_ice":{"candidate":[]}}})",
         "media1 Connect role=0,0 type=0 dtmf=101 addr=-:0 mc=-:0"},
        {R"({"inf":"IMedia","mt":"Connect","id":0,"callId":1,"channels":{"audio_ice":{"candidate":[]}}})",
         "media1 Connect role=0,0 type=0 dtmf=101 addr=-:0 mc=-:0 ice=-,-,-,mux0"},
    };
    for (const Case& c : cases) {
        Recv(c.text);
        EXPECT_EQ(Take(), Events({c.want})) << c.text;
    }
}

TEST_F(RemoteUMediaTest, MediaCallbacksGoBackAsMessages)
{
    Recv(R"({"inf":"IMedia","mt":"CreateMedia","id":0,"callId":1,"mediaType":0})");
    Recv(R"({"inf":"IMedia","mt":"CreateMedia","id":1,"callId":1,"mediaType":1})");
    UMedia* audio = Media(1)->user;
    UMedia* video = Media(2)->user;
    {
        // The ICE password is never logged; the message goes out with it.
        LoggedLines lines;
        citrix->logFlags = ~(u64)0;
        audio->MediaInitializeComplete(Media(1), LocalDescription());
        citrix->logFlags = 0;
        bool described = false;
        for (const std::string& l : lines.Take()) {
            EXPECT_EQ(l.find("secret"), std::string::npos) << l;
            described = described || l.find("ICE(u:****)") != std::string::npos;
        }
        EXPECT_TRUE(described);
    }
    video->MediaInitializeComplete(Media(2), nullptr);
    MediaConfig* noIce = new MediaConfig();
    video->MediaInitializeComplete(Media(2), noIce);
    audio->MediaConnectResult(Media(1), nullptr);
    audio->MediaConnectResult(Media(1), "ICE failed");
    audio->MediaEventReceived(Media(1), CHANNEL_MEDIA_ERROR, new MediaChannelError(0x50008, "no path", "ice"));
    audio->MediaEventReceived(Media(1), CHANNEL_MEDIA_ERROR, nullptr);
    video->MediaEventReceived(Media(2), MEDIA_EVENT_FIR, nullptr);
    audio->MediaEventReceived(Media(1), CHANNEL_MEDIA_STATISTICS, new MediaStatistics());
    audio->RecordingStopped(Media(1), "full");
    audio->RecordingStarted(Media(1));
    Recv(R"({"inf":"IMedia","mt":"Close","id":0,"callId":1})");
    audio->MediaCloseComplete(Media(1));
    EXPECT_EQ(
        Replies(),
        Events({R"({"inf":"UMedia","mt":"MediaInitializeComplete","id":0,"callId":1,"channels":{"source":"REMOTE",)"
                R"("audio_rtcp_mux":true,"audio_ice":{"fingerprint":"fp","usr":"u","pwd":"secret","candidate":[)"
                R"({"addr":"10.0.0.1","rtp":4000,"rtcp":4001,"r_rtp":0,"r_rtcp":0,"rtp_prio":2130706431,)"
                R"("rtcp_prio":2130706430,"type":"HOST","foundation":"1"}]},"ch":[{"coder":"G722","number":0,)"
                R"("xmit":1,"recv":1,"rate":16000,"addr":"10.0.0.1","port":4000,"mcPort":0,"flags":0,"pt":9}]}})",
                R"({"inf":"UMedia","mt":"MediaInitializeComplete","id":1,"callId":1,"channels":{"source":"REMOTE"}})",
                R"({"inf":"UMedia","mt":"MediaInitializeComplete","id":1,"callId":1,"channels":{"source":"REMOTE",)"
                R"("video_rtcp_mux":false,"video_ice":{},"ch":[]}})",
                R"({"inf":"UMedia","mt":"MediaConnectResult","id":0,"callId":1,"state":"connected"})",
                R"({"inf":"UMedia","mt":"MediaConnectResult","id":0,"callId":1,"state":"failed","error":"ICE failed"})",
                R"({"inf":"UMedia","mt":"MediaEventReceived","id":0,"callId":1,"event":5,"kind":"audio",)"
                R"("code":327688,"errorText":"no path"})",
                R"({"inf":"UMedia","mt":"MediaEventReceived","id":1,"callId":1,"event":0,"kind":"video"})",
                R"({"inf":"UMedia","mt":"MediaEventReceived","id":0,"callId":1,"event":4,"kind":"audio"})",
                R"({"inf":"UMedia","mt":"RecordingStopped","error":"full","id":0,"callId":1})",
                R"({"inf":"UMedia","mt":"RecordingStarted","id":0,"callId":1})",
                R"({"inf":"UMedia","mt":"MediaCloseComplete","id":0,"callId":1})"}));
}

TEST_F(RemoteUMediaTest, AChannelThatCannotDoItsPartIsReportedAsAnErrorOfItsMedia)
{
    Recv(R"({"inf":"IMedia","mt":"CreateMedia","id":1,"callId":4,"mediaType":1})");
    Recv(R"({"inf":"IVideoIo","mt":"CreateChannel","id":1,"callId":4})");
    ASSERT_NE(videoIo.lastChannel, nullptr);
    Replies();
    videoIo.lastChannel->user->MediaIoError(MEDIA_ERROR_NO_VIDEO_CODER, "No video coder free");
    EXPECT_EQ(Replies(), Events({R"({"inf":"UMedia","mt":"MediaEventReceived","id":1,"callId":4,"event":5,)"
                                 R"("kind":"video","code":327693,"errorText":"No video coder free"})"}));
}

TEST_F(RemoteUMediaTest, RtpFlowsBetweenMediaAndTheCallsChannel)
{
    Recv(R"({"inf":"IMedia","mt":"CreateMedia","id":0,"callId":1,"mediaType":0})");
    Recv(R"({"inf":"IMedia","mt":"CreateMedia","id":1,"callId":1,"mediaType":1})");
    Recv(R"({"inf":"IAudioIo","mt":"CreateChannel","id":0,"callId":1})");
    Take();
    const byte payload[160] = {};
    UMedia* audio = Media(1)->user;
    // Received RTP reaches the channel only once it is open.
    audio->MediaRtpRecvResult(Media(1), payload, 160, 8000, -2, true);
    EXPECT_EQ(Take(), Events{});
    Recv(R"({"inf":"IAudioIoChannel","mt":"Open","id":0,"callId":1})");
    audio->MediaRtpRecvResult(Media(1), payload, 160, 8000, -2, true);
    UMediaIoChannel* user = audioIo.lastChannel->user;
    user->MediaIoRtpSend(payload, 80, 160, 0, true);
    user->MediaIoRtpForward(payload, 80, 320, 3, false);
    user->MediaIoRtcpSend(payload, 28);
    user->MediaIoFullIntraRequest();
    // An encoded video frame of the client goes out through the call's video media.
    Bytes frame = Binary(1, 0, 90000, 1000);
    relay->Feed(std::string(frame.begin(), frame.end()));
    Run();
    EXPECT_EQ(Take(), Events({"channel Open", "channel RtpRecv 160 ts=8000 seq=-2 m=1", "media1 RtpSend 80 ts=160 01",
                              "media1 RtpForward 80 gap=3", "media1 RtcpSend 28", "media1 RequestKeyFrame",
                              "media2 RtpSend 1000 ts=90000 10"}));
}

TEST_F(RemoteUMediaTest, ExecutorGoesOnceItsCallIsDeletedAndEverythingClosed)
{
    const char* deleteCall = R"({"inf":"ISignalingRemote","mt":"DeleteCall","callId":1})";
    Recv(R"({"inf":"IMedia","mt":"CreateMedia","id":0,"callId":1,"mediaType":0})");
    Recv(R"({"inf":"IAudioIo","mt":"CreateChannel","id":0,"callId":1})");
    Recv(R"({"inf":"IMedia","mt":"Close","id":0,"callId":1})");
    // A new media while the first still closes: both stay the executor's.
    Recv(R"({"inf":"IMedia","mt":"CreateMedia","id":0,"callId":1,"mediaType":0})");
    Recv(R"({"inf":"IMedia","mt":"RecordingOn","id":0,"callId":1,"on":true})");
    Recv(R"({"inf":"IMedia","mt":"Close","id":0,"callId":1})");
    Recv(deleteCall);
    EXPECT_EQ(Take(), Events({"media1 created type=0", "audio CreateChannel", "channel created", "media1 Close",
                              "media2 created type=0", "media2 RecordingOn 1", "media2 Close"}));
    FakeMedia* first = Media(1);
    Media(2)->user->MediaCloseComplete(Media(2));
    // The first media may still call its executor.
    first->user->MediaConnectResult(first, "closed");
    first->user->MediaCloseComplete(first);
    EXPECT_EQ(Take(), Events({"media2 deleted", "media1 deleted"}));
    // The channel keeps the executor until it closes; then it is gone, and a new "CreateMedia"
    // makes a new one.
    Recv(R"({"inf":"IAudioIoChannel","mt":"Close","id":0,"callId":1})");
    Recv(R"({"inf":"IMedia","mt":"CreateMedia","id":0,"callId":1,"mediaType":0})");
    EXPECT_EQ(Take(), Events({"channel Close", "channel deleted", "media3 created type=0"}));
    EXPECT_EQ(Replies(), Events({R"({"inf":"UMedia","mt":"MediaCloseComplete","id":0,"callId":1})",
                                 R"({"inf":"UMedia","mt":"MediaConnectResult","id":0,"callId":1,"state":"failed","error":"closed"})",
                                 R"({"inf":"UMedia","mt":"MediaCloseComplete","id":0,"callId":1})"}));
    // A new media while the current one is still open: the client did not close it, so that
    // is done now.
    Recv(R"({"inf":"IMedia","mt":"CreateMedia","id":0,"callId":1,"mediaType":0})");
    EXPECT_EQ(Take(), Events({"media3 Close", "media4 created type=0"}));
    // A lost relay closes the media; the executor goes after both closes, sending nothing.
    Recv(R"({"inf":"StaticVirtualChannel","mt":"hublioServerDisconnected"})");
    Media(3)->user->MediaCloseComplete(Media(3));
    Media(4)->user->MediaCloseComplete(Media(4));
    Events e = Take();
    EXPECT_NE(std::find(e.begin(), e.end(), "media4 Close"), e.end());
    EXPECT_EQ(e.back(), "media4 deleted");
    EXPECT_EQ(Replies(), Events{});
    Recv(R"({"inf":"IMedia","mt":"RecordingOn","id":0,"callId":1,"on":true})");
    EXPECT_EQ(Take(), Events{}) << "no executor is left for the call";
}

}  // namespace
