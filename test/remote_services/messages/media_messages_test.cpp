#include <gtest/gtest.h>

#include <string>

#include "remote_services/messages/media_messages.h"
#include "test/remote_services/messages/message_wire.h"

namespace {

// The proxy's writer and the executor's reader of a media session, and back (the reports the
// other way). The descriptions inside "Connect" and "MediaInitializeComplete" have their own
// tests.
TEST(MediaMessagesTest, EachMessageComesBackAsItWasWritten)
{
    MessageWire w;
    const RemoteInterface I = RemoteInterface::IMedia, U = RemoteInterface::UMedia;
    RemoteInitializeMedia init{.ids = {1, 4},
                               .minPort = 40000,
                               .maxPort = 40010,
                               .stunServers = "stun.x",
                               .turnServers = "turn.x",
                               .turnUsername = "tu",
                               .turnPassword = "tp",
                               .mediaType = 1,
                               .stunSlow = true,
                               .turnOnly = false,
                               .iceNoHost = true,
                               .rtpOverTcp = false,
                               .hostPbx = "pbx",
                               .noVpnAddresses = true,
                               .rtcpMux = true,
                               .recordOn = false,
                               .recordingGuid = "00112233445566778899aabbccddeeff",
                               .recordingUrl = "https://rec",
                               .recordRtpStream = true,
                               .currentUserSip = "sip:a",
                               .recordingUsername = "ru",
                               .recordingPassword = "rp",
                               .excludeInterfaces = "vpn"};
    struct Row {
        std::string text;
        const char* expected;
    } rows[] = {
        {w.RoundTrip(I, remote_mt::CreateMedia, RemoteCreateMedia{{1, 4}, 1}),
         R"({"inf":"IMedia","mt":"CreateMedia","id":1,"callId":4,"mediaType":1})"},
        {w.RoundTrip(I, remote_mt::Initialize, init),
         R"({"inf":"IMedia","mt":"Initialize","id":1,"callId":4,"minPort":40000,"maxPort":40010,"stunServers":"stun.x",)"
         R"("turnServers":"turn.x","turnUsername":"tu","turnPassword":"tp","mediaType":1,"stunSlow":true,)"
         R"("turnOnly":false,"iceNoHost":true,"rtpOverTcp":false,"hostPbx":"pbx","noVpnAddresses":true,)"
         R"("rtcpMux":true,"recordOn":false,"recordingGuid":"00112233445566778899aabbccddeeff",)"
         R"("recordingUrl":"https://rec","recordRtpStream":true,"currentUserSip":"sip:a","recordingUsername":"ru",)"
         R"("recordingPassword":"rp","excludeInterfaces":"vpn"})"},
        {w.RoundTrip(I, remote_mt::Connect, RemoteConnectRoles{true, 2}),
         R"({"inf":"IMedia","mt":"Connect","iceRemoteRole":true,"remoteDtlsRole":2})"},
        {w.RoundTrip(I, remote_mt::RtpDtmf, RemoteRtpDtmf{{0, 4}, '#', 101}),
         R"({"inf":"IMedia","mt":"RtpDtmf","id":0,"callId":4,"digit":35,"pt":101})"},
        {w.RoundTrip(I, remote_mt::RecordingOn, RemoteRecordingOn{{0, 4}, true}),
         R"({"inf":"IMedia","mt":"RecordingOn","id":0,"callId":4,"on":true})"},
        {w.RoundTrip(I, remote_mt::RewriteIceCredentials, RemoteIceCredentials{{0, 4}, "u", "p"}),
         R"({"inf":"IMedia","mt":"RewriteIceCredentials","id":0,"callId":4,"usr":"u","pwd":"p"})"},
        {w.RoundTrip(I, remote_mt::Close, RemoteMediaIds{0, 4}), R"({"inf":"IMedia","mt":"Close","id":0,"callId":4})"},
        {w.RoundTrip(U, remote_mt::MediaConnectResult, RemoteConnectResult{{0, 4}, remoteMediaFailed, "ice"}),
         R"({"inf":"UMedia","mt":"MediaConnectResult","id":0,"callId":4,"state":"failed","error":"ice"})"},
        {w.RoundTrip(U, remote_mt::MediaEventReceived, RemoteMediaEvent{{0, 4}, 5, "audio", true, 403, "denied"}),
         R"({"inf":"UMedia","mt":"MediaEventReceived","id":0,"callId":4,"event":5,"kind":"audio","code":403,"errorText":"denied"})"},
        {w.RoundTrip(U, remote_mt::MediaEventReceived, RemoteMediaEvent{{0, 4}, 3, "video", false, 0, nullptr}),
         R"({"inf":"UMedia","mt":"MediaEventReceived","id":0,"callId":4,"event":3,"kind":"video"})"},
        {w.RoundTrip(U, remote_mt::RecordingStopped, RemoteRecordingStopped{"full", {1, 4}}),
         R"({"inf":"UMedia","mt":"RecordingStopped","error":"full","id":1,"callId":4})"},
    };
    for (const Row& r : rows) EXPECT_EQ(r.text, r.expected);
}

TEST(MediaMessagesTest, MissingOrWrongTypedMembers)
{
    MessageWire w;
    // An event without a code has none, also where the code is a text.
    RemoteMediaEvent e{{9, 9}, 9, "x", true, 9, "x"};
    EXPECT_TRUE(w.Read(R"({"event":5,"code":"403"})", &e));
    EXPECT_EQ(e.event, 5);
    EXPECT_FALSE(e.hasCode);
    EXPECT_EQ(e.code, 0u);
    EXPECT_EQ(e.ids.id, 0);
    EXPECT_EQ(e.kind, nullptr);

    RemoteInitializeMedia init;
    EXPECT_TRUE(w.Read(R"({"minPort":"40000","stunSlow":1,"turnOnly":"true","recordingGuid":7})", &init));
    EXPECT_EQ(init.minPort, 0);
    EXPECT_FALSE(init.stunSlow);
    EXPECT_FALSE(init.turnOnly);
    EXPECT_EQ(init.recordingGuid, nullptr);
}

}  // namespace
