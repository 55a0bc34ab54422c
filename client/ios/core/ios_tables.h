#pragma once
// The tables of the two rings: the 39 UI events the core handles, with their arguments, and the 50
// operations the core posts to the UI, and the core's records of both rings.
#include "client/ios/ios_async/async_queue.h"
#include "client/ios/ios_async/event_queue.h"

constexpr u32 iosEventCount = 39;
constexpr u32 iosAsyncCount = 50;

// The UI events the core handles, by their handlers' names (ios_event_trace is eventTrace).
enum IosUiEvent : u32 {
    eventTrace,
    eventCommand,
    eventNotificationDefault,
    eventNotificationAccept,
    eventNotificationReject,
    eventNotificationReply,
    eventWebcamAdded,
    eventWebcamRemoved,
    eventWebcamQueryResult,
    eventWebcamFailed,
    eventReserved10,
    eventWebcamSample,
    eventVideoTranscoded,
    eventContactsSearchResult,
    eventContactsSearchMore,
    eventContactsLookupResult,
    eventReserved16,
    eventUiStarted,
    eventCxStartCall,
    eventCxAnswerCall,
    eventCxEndCall,
    eventCxSetHeld,
    eventCxSetMuted,
    eventReserved23,
    eventCxPlayDtmf,
    eventCallError,
    eventCxUnavailable,
    eventReserved27,
    eventReserved28,
    eventPhonelistImport,
    eventPhonelistLoop,
    eventReserved31,
    eventReserved32,
    eventOffline,
    eventReserved34,
    eventReserved35,
    eventCxAudioRoute,
    eventCxCheckIncomingCall,
    eventOpenPermalink,
};
static_assert(eventOpenPermalink + 1 == iosEventCount);

// The arguments of each UI event on the ring: A text, B data, M memory (which the handler
// releases), Z flag, any other letter (I) int.
struct IosUiEventSignature {
    IosUiEvent event;
    const char* letters;
};
inline constexpr IosUiEventSignature iosEventSignatures[iosEventCount] = {
    {eventTrace, "A"},
    {eventCommand, "AA"},
    {eventNotificationDefault, "A"},
    {eventNotificationAccept, "A"},
    {eventNotificationReject, "A"},
    {eventNotificationReply, "AA"},
    {eventWebcamAdded, "AZIAA"},
    {eventWebcamRemoved, "A"},
    {eventWebcamQueryResult, "A"},
    {eventWebcamFailed, "AA"},
    {eventReserved10, "AIIIBIIB"},
    {eventWebcamSample, "AIIIMIIII"},
    {eventVideoTranscoded, "IIIIIIBIIII"},
    {eventContactsSearchResult, "AA"},
    {eventContactsSearchMore, ""},
    {eventContactsLookupResult, "AA"},
    {eventReserved16, "AZIIB"},
    {eventUiStarted, "Z"},
    {eventCxStartCall, "AAAZ"},
    {eventCxAnswerCall, "A"},
    {eventCxEndCall, "AI"},
    {eventCxSetHeld, "AZ"},
    {eventCxSetMuted, "AZ"},
    {eventReserved23, "AA"},
    {eventCxPlayDtmf, "AA"},
    {eventCallError, "AI"},
    {eventCxUnavailable, "A"},
    {eventReserved27, ""},
    {eventReserved28, "IIIAIAZ"},
    {eventPhonelistImport, "II"},
    {eventPhonelistLoop, "I"},
    {eventReserved31, "IIIA"},
    {eventReserved32, "I"},
    {eventOffline, "Z"},
    {eventReserved34, "IA"},
    {eventReserved35, "IIIMIIII"},
    {eventCxAudioRoute, "AA"},
    {eventCxCheckIncomingCall, "A"},
    {eventOpenPermalink, "A"},
};

constexpr bool IosEventSignaturesInOrder()
{
    for (u32 i = 0; i < iosEventCount; i++)
        if (iosEventSignatures[i].event != i) return false;
    return true;
}
static_assert(IosEventSignaturesInOrder(), "a UI event's signature stands at its number");

// The rows of the operation table, by the operation's name.
enum class IosAsyncOp : u32 {
    forms_add_localized_text,
    forms_create,
    forms_change_localized_text,
    forms_set_forms_property,
    forms_webserver_started,
    forms_add_local_notification,
    forms_remove_local_notification,
    forms_set_badge_count,
    forms_detect_webcams,
    forms_start_webcam,
    forms_stop_webcam,
    forms_webcam_full_intra_request,
    forms_video_transcode,
    forms_contacts_search,
    forms_contacts_search_more,
    forms_contacts_lookup,
    forms_webserver_get,
    forms_webserver_get_sent,
    forms_cx_use,
    forms_cx_report_new_incoming_call,
    forms_cx_report_outgoing_call_connecting,
    forms_cx_report_outgoing_call_connected,
    forms_cx_report_call_updated,
    forms_cx_report_call_ended,
    forms_cx_request_start_call,
    forms_cx_request_end_call,
    forms_cx_request_set_held_call,
    forms_cx_request_set_muted_call,
    forms_cx_request_set_group_call,
    forms_cx_request_play_dtmf,
    forms_phonelist_import,
    forms_phonelist_export,
    forms_phonelist_loop,
    forms_phonelist_delete,
    forms_phonelist_delete_list,
    forms_set_focus,
    forms_set_autostart,
    forms_set_offline,
    forms_set_hotkey,
    forms_set_desktop_notifications,
    forms_start_external_app,
    forms_set_docking,
    forms_app_window_opened,
    forms_set_resize,
    forms_keyboard_event,
    forms_mouse_event,
    forms_mouse_wheel_event,
    forms_start_screen_capture,
    forms_stop_screen_capture,
    forms_set_conn_info,
};

extern const tag_ios_event_handler iosEventTable[iosEventCount + 1];
// The UI side resolves the methods once, before the core thread starts.
extern tag_ios_async_handler iosAsyncTable[iosAsyncCount + 1];

// Core thread only.
extern EventQueue theEventQueue;
extern AsyncQueue theAsyncQueue;
