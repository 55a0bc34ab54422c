// Three media services with the real sharing service, channels and transport on 127.0.0.2, .3
// and .4: Alice shares a window with Bob; Carol joins Bob's conference late, and Bob's relay
// offers her Alice's session with the picture it stored. Messages of the relay lost on their way
// out of Bob's channels come again on the relay's timers: Carol's name to Alice, Alice's control
// hand-over to Carol, and the end of the share to Carol. Carol's pointer reaches Alice's window
// through the relay.
#include "test/services/media/sharing_services_fixture.h"

namespace {

class MediaServiceRelayTest : public SharingServicesTest {
protected:
    Link& carol() { return c.To("c2"); }
    u8 CarolByte() { return NotOwnerByte((u8)carol().view.session); }
};

TEST_F(MediaServiceRelayTest, ALateJoinerGetsTheSessionAndLostMessagesComeAgain)
{
    Run({
        Connected(sharer(), b.To("c1")),
        Offered(a),
        Shared(a, b.To("c1").view),
        {"Carol's channel to Bob connected",
         [&] {
             Open(c);
             Pair(b, "c2", c, "c2");
         },
         [&] { return b.To("c2").connected && carol().connected; }},
        {"the late joiner's picture equal to the window", nullptr, [&] { return PictureEqualsWindow(carol().view); }},
        {"Carol's name at Alice, again after a loss",
         [&] {
             b.parts.lose = {{INFO_MESSAGE, INFO_ADD_PARTICIPANT}};
             SendBinary(carol().container, Encode(ParticipantInfo(CarolByte(), 1, INFO_ADD_PARTICIPANT, c.dn)));
         },
         [&] { return sharer().view.InfosOf(INFO_ADD_PARTICIPANT) > 0; }},
        {"control given to Carol through the relay, again after a loss",
         [&] {
             b.parts.lose = {{INFO_MESSAGE, INFO_GIVE_CONTROL_TO}};
             SendBinary(sharer().container, Encode(TokenInfo(AnswerByte((u8)sharer().view.sharerView), 1, INFO_GIVE_CONTROL_TO,
                                                             controlToken, ParticipantJson(c.dn))));
         },
         [&] { return carol().view.InfosOf(INFO_GIVE_CONTROL_TO) > 0; }},
        {"Carol's pointer at Alice's window",
         [&] { SendBinary(carol().container, Encode(MouseMoveMessage{CarolByte(), controlToken, 40, 30})); },
         [&] { return !QuartzSimPostedEvents().empty(); }},
        {"the end of the share at Carol, again after a loss",
         [&] {
             b.parts.lose = {{DELETE_SESSION}};
             EXPECT_TRUE(a.session.ws->Deliver(R"({"mt":"UnshareApplication","id":)" + editorId + "}"));
         },
         [&] { return carol().view.deleted; }},
    });
    EXPECT_EQ(b.To("c1").view.InfosOf(INFO_GIVE_CONTROL_TO), 0) << "the hand-over names Carol, not Bob";
    for (const InfoMessage& m : sharer().view.infos)
        if (m.infoType == INFO_ADD_PARTICIPANT) { EXPECT_EQ(InfoParticipantName(m), c.dn); }
    EXPECT_EQ(b.parts.lost, (std::vector<Loss>{{INFO_MESSAGE, INFO_ADD_PARTICIPANT}, {INFO_MESSAGE, INFO_GIVE_CONTROL_TO}, {DELETE_SESSION}}))
        << "each came after its loss";
    std::vector<PostedInputEvent> events = QuartzSimTakePostedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kCGEventMouseMoved);
    EXPECT_EQ(events[0].x, 140);
    EXPECT_EQ(events[0].y, 90);
}

}  // namespace
