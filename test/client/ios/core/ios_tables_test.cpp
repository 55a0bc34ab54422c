#include "client/ios/core/ios_tables.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The UI events by number, with the arguments each carries on the ring.
struct Event {
    IosUiEvent event;
    u32 number;
    const char* signature;
};
constexpr Event kEvents[] = {
    {eventTrace, 0, "A"},
    {eventCommand, 1, "AA"},
    {eventNotificationDefault, 2, "A"},
    {eventNotificationAccept, 3, "A"},
    {eventNotificationReject, 4, "A"},
    {eventNotificationReply, 5, "AA"},
    {eventWebcamAdded, 6, "AZIAA"},
    {eventWebcamRemoved, 7, "A"},
    {eventWebcamQueryResult, 8, "A"},
    {eventWebcamFailed, 9, "AA"},
    {eventReserved10, 10, "AIIIBIIB"},
    {eventWebcamSample, 11, "AIIIMIIII"},
    {eventVideoTranscoded, 12, "IIIIIIBIIII"},
    {eventContactsSearchResult, 13, "AA"},
    {eventContactsSearchMore, 14, ""},
    {eventContactsLookupResult, 15, "AA"},
    {eventReserved16, 16, "AZIIB"},
    {eventUiStarted, 17, "Z"},
    {eventCxStartCall, 18, "AAAZ"},
    {eventCxAnswerCall, 19, "A"},
    {eventCxEndCall, 20, "AI"},
    {eventCxSetHeld, 21, "AZ"},
    {eventCxSetMuted, 22, "AZ"},
    {eventReserved23, 23, "AA"},
    {eventCxPlayDtmf, 24, "AA"},
    {eventCallError, 25, "AI"},
    {eventCxUnavailable, 26, "A"},
    {eventReserved27, 27, ""},
    {eventReserved28, 28, "IIIAIAZ"},
    {eventPhonelistImport, 29, "II"},
    {eventPhonelistLoop, 30, "I"},
    {eventReserved31, 31, "IIIA"},
    {eventReserved32, 32, "I"},
    {eventOffline, 33, "Z"},
    {eventReserved34, 34, "IA"},
    {eventReserved35, 35, "IIIMIIII"},
    {eventCxAudioRoute, 36, "AA"},
    {eventCxCheckIncomingCall, 37, "A"},
    {eventOpenPermalink, 38, "A"},
};

TEST(IosTables, UiEventsByNumberWithTheirSignatures)
{
    ASSERT_EQ(std::size(kEvents), iosEventCount);
    for (const Event& e : kEvents) {
        SCOPED_TRACE(e.number);
        EXPECT_EQ((u32)e.event, e.number);
        EXPECT_STREQ(iosEventSignatures[e.number].letters, e.signature);
        // The core's handler table reads the same letters.
        EXPECT_STREQ(iosEventTable[e.number].signature, e.signature);
        EXPECT_NE(iosEventTable[e.number].handler, nullptr);
    }
    EXPECT_EQ(iosEventTable[iosEventCount].handler, nullptr);
    EXPECT_EQ(iosEventTable[iosEventCount].signature, nullptr);
}

}  // namespace
