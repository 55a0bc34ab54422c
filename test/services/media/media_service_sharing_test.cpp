// Two media services with the real sharing service, channel and transport on 127.0.0.2 and
// 127.0.0.3 (ICE, DTLS, SCTP): the sharer's web client shares a scripted window of the
// CoreGraphics stand-in, the viewer's web client rebuilds it from the tiles its container
// receives and equals the window; a change resends only its tiles; the sharer grants control and
// the viewer's pointer, clicks, wheel and keys reach the Quartz-event stand-in at the window's
// position in order, until the sharer takes control back; the clipboard and the control messages
// reach the other web client.
#include "appsharing/service/app_sharing_io.h"
#include "test/services/media/sharing_services_fixture.h"

namespace {

class MediaServiceSharingTest : public SharingServicesTest {
protected:
    Link& viewer() { return b.To("c1"); }
    u8 ViewerByte() { return NotOwnerByte((u8)viewer().view.session); }
    u8 SharerByte() { return AnswerByte((u8)sharer().view.sharerView); }
};

TEST_F(MediaServiceSharingTest, ViewerRebuildsTheSharedWindowAndControlsItUntilControlIsTakenBack)
{
    Run({
        Connected(sharer(), viewer()),
        Offered(a),
        Shared(a, viewer().view),
        {"only the changed tiles after a change",
         [&] {
             viewer().view.tiles.clear();
             viewer().view.tileCount = 0;
             viewer().view.checkedTiles = -1;
             PaintText(window, 300, 140, 100, 20, 9);  // columns 2 and 3 of row 1
             CgSimSetWindowPicture(editorWindow, Picture(window));
         },
         [&] { return PictureEqualsWindow(viewer().view); }},
        {"control granted to the viewer",
         [&] {
             EXPECT_EQ(viewer().view.tiles, (std::set<std::pair<int, int>>{{2, 1}, {3, 1}}));
             ASSERT_GE(sharer().view.sharerView, 0) << "the sharer's web client saw the acknowledgement";
             SendBinary(sharer().container, Encode(TokenInfo(SharerByte(), 1, INFO_GIVE_CONTROL_TO, controlToken,
                                                        ParticipantJson(b.dn))));
         },
         [&] { return viewer().view.InfosOf(INFO_GIVE_CONTROL_TO) > 0; }},
        {"the viewer's pointer and click at the window",
         [&] {
             u8 s = ViewerByte();
             SendBinary(viewer().container, Encode(MouseMoveMessage{s, controlToken, 40, 30}));
             SendBinary(viewer().container, Encode(TokenInfo(s, 1, INFO_INPUT_COMMAND, controlToken,
                                                       R"({"mt":"mouse","x":50,"y":40,"leftDown":true})")));
             SendBinary(viewer().container, Encode(TokenInfo(s, 2, INFO_INPUT_COMMAND, controlToken,
                                                       R"({"mt":"mouse","x":50,"y":40,"leftUp":true})")));
         },
         [&] { return QuartzSimPostedEvents().size() >= 3; }},
        {"the wheel and a key",
         [&] {
             u8 s = ViewerByte();
             SendBinary(viewer().container, Encode(TokenInfo(s, 3, INFO_INPUT_COMMAND, controlToken, R"({"mt":"mouse","wheel":-3})")));
             SendBinary(viewer().container, Encode(TokenInfo(s, 4, INFO_INPUT_COMMAND, controlToken, R"({"mt":"keyboard","keyDown":"a","code":"KeyA"})")));
             SendBinary(viewer().container, Encode(TokenInfo(s, 5, INFO_INPUT_COMMAND, controlToken, R"({"mt":"keyboard","keyUp":"a","code":"KeyA"})")));
         },
         [&] { return QuartzSimPostedEvents().size() >= 4 && keys.posted.size() >= 2; }},
        {"nothing more once control is taken back",
         [&] {
             SendBinary(sharer().container, Encode(TokenInfo(SharerByte(), 2, INFO_TAKE_CONTROL, 0, ParticipantJson(b.dn))));
             u8 s = ViewerByte();
             SendBinary(viewer().container, Encode(MouseMoveMessage{s, controlToken, 70, 70}));
             SendBinary(viewer().container, Encode(TokenInfo(s, 6, INFO_INPUT_COMMAND, controlToken, R"({"mt":"mouse","wheel":1})")));
             quietSince = elapsed;
         },
         [&] { return elapsed - quietSince >= 1000; }},
    });
    std::vector<PostedInputEvent> events = QuartzSimTakePostedEvents();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, kCGEventMouseMoved);
    EXPECT_EQ(events[0].x, 140);
    EXPECT_EQ(events[0].y, 90);
    EXPECT_EQ(events[1].type, kCGEventLeftMouseDown);
    EXPECT_EQ(events[1].x, 150);
    EXPECT_EQ(events[1].y, 100);
    EXPECT_EQ(events[2].type, kCGEventLeftMouseUp);
    EXPECT_EQ(events[3].type, kCGEventScrollWheel);
    EXPECT_EQ(events[3].wheel1, -3);
    EXPECT_EQ(keys.posted, (std::vector<std::string>{"down 0", "up 0"}));
    for (End* e : {&a, &b}) EXPECT_EQ(e->service->AppSharingIo(), nullptr) << e->address << ": the shutdown completed";
}

// The shared window moves: the viewer's pointer lands at its new place; its application quits:
// the viewer's session ends.
TEST_F(MediaServiceSharingTest, AMovedWindowIsFollowedAndAQuitApplicationEndsTheSession)
{
    Run({
        Connected(sharer(), viewer()),
        Offered(a),
        Shared(a, viewer().view),
        {"control granted to the viewer",
         [&] {
             ASSERT_GE(sharer().view.sharerView, 0) << "the sharer's web client saw the acknowledgement";
             SendBinary(sharer().container, Encode(TokenInfo(SharerByte(), 1, INFO_GIVE_CONTROL_TO, controlToken,
                                                        ParticipantJson(b.dn))));
         },
         [&] { return viewer().view.InfosOf(INFO_GIVE_CONTROL_TO) > 0; }},
        {"a capture after the move",
         [&] {
             CgSimMoveWindow(editorWindow, {{300, 200}, {640, 480}});
             quietSince = elapsed;
         },
         [&] { return elapsed - quietSince >= 500; }},
        {"the viewer's pointer at the moved window",
         [&] { SendBinary(viewer().container, Encode(MouseMoveMessage{ViewerByte(), controlToken, 40, 30})); },
         [&] { return QuartzSimPostedEvents().size() >= 1; }},
        {"the viewer's session ended after the editor quit",
         [&] {
             CgSimRemoveWindow(editorWindow);
             // The system tells of a quit application on its main thread, which waits for the loop.
             mainThread = std::thread([] { CgSimApplicationEvent(kEventAppTerminated); });
         },
         [&] { return viewer().view.deleted; }},
    });
    std::vector<PostedInputEvent> events = QuartzSimTakePostedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kCGEventMouseMoved);
    EXPECT_EQ(events[0].x, 340);
    EXPECT_EQ(events[0].y, 230);
}

// While nothing is shared the sharer's clipboard reaches the viewer's web client as one chunk;
// once sharing, the viewer's RequestControl reaches the sharer's web client, and the sharer's
// GiveControlTo and TakeControl reach the viewer's with the token and the participant named.
TEST_F(MediaServiceSharingTest, ClipboardAndControlMessagesArrive)
{
    const std::string text = "minutes of the meeting";
    InfoMessage request;
    request.sequence = 1;
    request.infoType = INFO_REQUEST_CONTROL;
    request.body.assign(b.dn, b.dn + strlen(b.dn));
    Run({
        Connected(sharer(), viewer()),
        Offered(a),
        {"the sharer's clipboard at the viewer",
         [&] { static_cast<AppSharingIo*>(a.service->AppSharingIo())->ClipboardChanged((const byte*)text.data(), text.size()); },
         [&] { return !viewer().view.clipboard.empty(); }},
        Shared(a, viewer().view),
        {"the viewer's request for control at the sharer",
         [&] {
             request.session = ViewerByte();
             SendBinary(viewer().container, Encode(request));
         },
         [&] { return sharer().view.InfosOf(INFO_REQUEST_CONTROL) > 0; }},
        {"control given to the viewer",
         [&] { SendBinary(sharer().container, Encode(TokenInfo(SharerByte(), 1, INFO_GIVE_CONTROL_TO, controlToken, ParticipantJson(b.dn)))); },
         [&] { return viewer().view.InfosOf(INFO_GIVE_CONTROL_TO) > 0; }},
        {"control taken back",
         [&] { SendBinary(sharer().container, Encode(TokenInfo(SharerByte(), 2, INFO_TAKE_CONTROL, 0, ParticipantJson(b.dn)))); },
         [&] { return viewer().view.InfosOf(INFO_TAKE_CONTROL) > 0; }},
    });
    const ClipboardChunk& chunk = viewer().view.clipboard.front();
    EXPECT_TRUE(chunk.first && chunk.last);
    EXPECT_EQ(chunk.total, text.size());
    EXPECT_EQ(std::string((const char*)chunk.data, chunk.dataSize), text);
    for (const InfoMessage& m : sharer().view.infos)
        if (m.infoType == INFO_REQUEST_CONTROL) { EXPECT_EQ(m.body, request.body); }
    for (const InfoMessage& m : viewer().view.infos) {
        InfoTokenBody body;
        if (m.infoType != INFO_GIVE_CONTROL_TO && m.infoType != INFO_TAKE_CONTROL) continue;
        ASSERT_TRUE(ReadInfoTokenBody(m, &body));
        if (m.infoType == INFO_GIVE_CONTROL_TO) { EXPECT_EQ(body.token, controlToken); }
        EXPECT_EQ(body.json, ParticipantJson(b.dn));
    }
}

}  // namespace
