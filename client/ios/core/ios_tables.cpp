#include "client/ios/core/ios_tables.h"

#include <cstring>

#include "audio/coreaudio/ios_dsp_entry.h"
#include "client/ios/core/ios_main.h"
#include "client/ios/core/ios_video_events.h"
#include "client/ios/ios_async/ios_memory.h"
#include "sdk/common/log/debug.h"
#include "video/video_transcoder.h"

namespace {

void NoAction(EventQueue*) {}

void OnTrace(EventQueue* q)
{
    const char* text = EventQueueGetText(q);
    theDebug->Printf("%s", text ? text : "");
}

bool ValueTrue(const char* v)
{
    return v && v[0] && v[0] != '0';
}

// The last three characters of a number of four or more, else the whole number.
const char* Tail(const char* v)
{
    size_t n = strlen(v);
    return n >= 4 ? v + n - 3 : v;
}

// The audio device's keys; any other key of the table only reads its value here.
void OnCommand(EventQueue* q)
{
    const char* key = EventQueueGetText(q);
    const char* value = EventQueueGetText(q);
    if (!key) return;
    if (!value) value = "";
    if (!strcmp(key, "CPU/SHUTDOWN")) {
        if (theIosMain) theIosMain->MainGracefulShutdown();
    }
    else if (!strcmp(key, "PHONE/EXTERNAL-CALL-IDLE")) theDebug->Printf("External call idle %s", Tail(value));
    else if (!strcmp(key, "PHONE/EXTERNAL-CALL-RINGING")) theDebug->Printf("External call ringing %s", Tail(value));
    else if (!strcmp(key, "PHONE/EXTERNAL-CALL-OFFHOOK")) theDebug->Printf("External call offhook %s", Tail(value));
    else if (!strcmp(key, "PHONE/AUDIO-FOCUS-LOSS")) {
        theDebug->Printf("Audio focus loss %i", ValueTrue(value) ? 1 : 0);
        ios_dsp_audio_focus_loss(ValueTrue(value));
    }
    else if (!strcmp(key, "DSP/HEADSET-PLUGGED")) ios_dsp_headset_plugged(ValueTrue(value));
    else if (!strcmp(key, "DSP/HEADSET-HOOK")) ios_dsp_headset_hook();
    else if (!strcmp(key, "DSP/AUDIO-DEVICES-UPDATED")) ios_dsp_audio_devices_updated();
    else if (!strcmp(key, "DSP/EARPIECE-PROXIMITY")) ios_dsp_earpiece_proximity(ValueTrue(value));
    else if (!strcmp(key, "PHONE/STOP_FEED_CONTAINERS"))
        theDebug->Printf("phone_stop_feed_video_containers %u", ValueTrue(value) ? 1u : 0u);
}

void OnContactsSearchMore(EventQueue*)
{
    AsyncQueuePost(&theAsyncQueue, (u32)IosAsyncOp::forms_contacts_search_more, {IosArg::Int(0)});
}

// The handler owns the memory object of its event.
void ReleaseMemoryAt(EventQueue* q, int before)
{
    for (int i = 0; i < before; i++) EventQueueGetInt(q);
    const byte* bytes;
    u32 len;
    IIosMemory* mem = EventQueueGetMemory(q, &bytes, &len);
    if (mem) mem->Release();
}

// offset and size name a part of the len bytes at data: its start, or null when it lies outside.
const byte* Part(const byte* data, u32 len, u32 offset, u32 size)
{
    if (!data || offset > len || size > len - offset) return nullptr;
    return data + offset;
}

void OnWebcamAdded(EventQueue* q)
{
    const char* id = EventQueueGetText(q);
    bool facingFront = EventQueueGetFlag(q);
    int orientation = EventQueueGetInt(q);
    const char* context = EventQueueGetText(q);
    const char* description = EventQueueGetText(q);
    if (UIosVideoEvents* user = IosVideoEvents()) user->NotifyWebcamAdded(id, facingFront, orientation, context, description);
}

void OnWebcamRemoved(EventQueue* q)
{
    const char* id = EventQueueGetText(q);
    if (UIosVideoEvents* user = IosVideoEvents()) user->NotifyWebcamRemoved(id);
}

void OnWebcamQueryResult(EventQueue* q)
{
    const char* context = EventQueueGetText(q);
    if (UIosVideoEvents* user = IosVideoEvents()) user->NotifyQueryResult(context);
}

void OnWebcamFailed(EventQueue* q)
{
    const char* id = EventQueueGetText(q);
    const char* context = EventQueueGetText(q);
    if (UIosVideoEvents* user = IosVideoEvents()) user->NotifyWebcamFailed(id, context);
}

void OnWebcamSample(EventQueue* q)
{
    const char* id = EventQueueGetText(q);
    u32 timestamp = static_cast<u32>(EventQueueGetInt(q));
    u32 offset = static_cast<u32>(EventQueueGetInt(q));
    u32 size = static_cast<u32>(EventQueueGetInt(q));
    const byte* bytes;
    u32 len;
    IIosMemory* mem = EventQueueGetMemory(q, &bytes, &len);
    int width = EventQueueGetInt(q);
    int height = EventQueueGetInt(q);
    int planeHeight = EventQueueGetInt(q);
    int format = EventQueueGetInt(q);
    const byte* frame = Part(bytes, len, offset, size);
    UIosVideoEvents* user = IosVideoEvents();
    if (user && frame) user->NotifyWebcamSample(id, timestamp, size, frame, width, height, planeHeight, format);
    else if (user) theDebug->Printf("Webcam sample of %u bytes at %u outside its %u bytes dropped", size, offset, len);
    if (mem) mem->Release();
}

void OnVideoTranscoded(EventQueue* q)
{
    int session = EventQueueGetInt(q);
    u32 timestamp = static_cast<u32>(EventQueueGetInt(q));
    u32 duration = static_cast<u32>(EventQueueGetInt(q));
    i16 seqDiff = static_cast<i16>(EventQueueGetInt(q));
    u32 offset = static_cast<u32>(EventQueueGetInt(q));
    u32 length = static_cast<u32>(EventQueueGetInt(q));
    u32 len;
    const byte* bytes = EventQueueGetBytes(q, &len);
    u32 width = static_cast<u32>(EventQueueGetInt(q));
    u32 height = static_cast<u32>(EventQueueGetInt(q));
    u32 stride = static_cast<u32>(EventQueueGetInt(q));
    u32 flags = static_cast<u32>(EventQueueGetInt(q));
    const byte* frame = Part(bytes, len, offset, length);
    if (bytes && !frame) {
        theDebug->Printf("Transcoded frame of %u bytes at %u outside its %u bytes dropped", length, offset, len);
        return;
    }
    VideoTranscoderResult(session, timestamp, duration, seqDiff, frame ? length : 0, frame, width, height, stride,
                          flags);
}

void OnReserved35(EventQueue* q)
{
    ReleaseMemoryAt(q, 3);
}

UIosVideoEvents* theVideoEvents = nullptr;

}  // namespace

void IosSetVideoEvents(UIosVideoEvents* user)
{
    theVideoEvents = user;
}

UIosVideoEvents* IosVideoEvents()
{
    return theVideoEvents;
}

EventQueue theEventQueue;
AsyncQueue theAsyncQueue;

const tag_ios_event_handler iosEventTable[iosEventCount + 1] = {
    {OnTrace, iosEventSignatures[eventTrace].letters},
    {OnCommand, iosEventSignatures[eventCommand].letters},
    {NoAction, iosEventSignatures[eventNotificationDefault].letters},
    {NoAction, iosEventSignatures[eventNotificationAccept].letters},
    {NoAction, iosEventSignatures[eventNotificationReject].letters},
    {NoAction, iosEventSignatures[eventNotificationReply].letters},
    {OnWebcamAdded, iosEventSignatures[eventWebcamAdded].letters},
    {OnWebcamRemoved, iosEventSignatures[eventWebcamRemoved].letters},
    {OnWebcamQueryResult, iosEventSignatures[eventWebcamQueryResult].letters},
    {OnWebcamFailed, iosEventSignatures[eventWebcamFailed].letters},
    {NoAction, iosEventSignatures[eventReserved10].letters},
    {OnWebcamSample, iosEventSignatures[eventWebcamSample].letters},
    {OnVideoTranscoded, iosEventSignatures[eventVideoTranscoded].letters},
    {NoAction, iosEventSignatures[eventContactsSearchResult].letters},
    {OnContactsSearchMore, iosEventSignatures[eventContactsSearchMore].letters},
    {NoAction, iosEventSignatures[eventContactsLookupResult].letters},
    {NoAction, iosEventSignatures[eventReserved16].letters},
    {NoAction, iosEventSignatures[eventUiStarted].letters},
    {NoAction, iosEventSignatures[eventCxStartCall].letters},
    {NoAction, iosEventSignatures[eventCxAnswerCall].letters},
    {NoAction, iosEventSignatures[eventCxEndCall].letters},
    {NoAction, iosEventSignatures[eventCxSetHeld].letters},
    {NoAction, iosEventSignatures[eventCxSetMuted].letters},
    {NoAction, iosEventSignatures[eventReserved23].letters},
    {NoAction, iosEventSignatures[eventCxPlayDtmf].letters},
    {NoAction, iosEventSignatures[eventCallError].letters},
    {NoAction, iosEventSignatures[eventCxUnavailable].letters},
    {NoAction, iosEventSignatures[eventReserved27].letters},
    {NoAction, iosEventSignatures[eventReserved28].letters},
    {NoAction, iosEventSignatures[eventPhonelistImport].letters},
    {NoAction, iosEventSignatures[eventPhonelistLoop].letters},
    {NoAction, iosEventSignatures[eventReserved31].letters},
    {NoAction, iosEventSignatures[eventReserved32].letters},
    {NoAction, iosEventSignatures[eventOffline].letters},
    {NoAction, iosEventSignatures[eventReserved34].letters},
    {OnReserved35, iosEventSignatures[eventReserved35].letters},
    {NoAction, iosEventSignatures[eventCxAudioRoute].letters},
    {NoAction, iosEventSignatures[eventCxCheckIncomingCall].letters},
    {NoAction, iosEventSignatures[eventOpenPermalink].letters},
    {nullptr, nullptr},
};

tag_ios_async_handler iosAsyncTable[iosAsyncCount + 1] = {
    {"forms_add_localized_text", "IA", nullptr},
    {"forms_create", "I", nullptr},
    {"forms_change_localized_text", "IA", nullptr},
    {"forms_set_forms_property", "IAA", nullptr},
    {"forms_webserver_started", "IAAAA", nullptr},
    {"forms_add_local_notification", "IAIAAAAAAAAA", nullptr},
    {"forms_remove_local_notification", "IA", nullptr},
    {"forms_set_badge_count", "IAIA", nullptr},
    {"forms_detect_webcams", "IA", nullptr},
    {"forms_start_webcam", "IAAIIZ", nullptr},
    {"forms_stop_webcam", "IA", nullptr},
    {"forms_webcam_full_intra_request", "IA", nullptr},
    {"forms_video_transcode", "IIIIIBIIIIII", nullptr},
    {"forms_contacts_search", "IAA", nullptr},
    {"forms_contacts_search_more", "I", nullptr},
    {"forms_contacts_lookup", "IAAAAAAA", nullptr},
    {"forms_webserver_get", "IAA", nullptr},
    {"forms_webserver_get_sent", "IA", nullptr},
    {"forms_cx_use", "IZAZII", nullptr},
    {"forms_cx_report_new_incoming_call", "IAAAAAI", nullptr},
    {"forms_cx_report_outgoing_call_connecting", "IA", nullptr},
    {"forms_cx_report_outgoing_call_connected", "IA", nullptr},
    {"forms_cx_report_call_updated", "IAAAAAI", nullptr},
    {"forms_cx_report_call_ended", "IAI", nullptr},
    {"forms_cx_request_start_call", "IAAAZ", nullptr},
    {"forms_cx_request_end_call", "IA", nullptr},
    {"forms_cx_request_set_held_call", "IAZ", nullptr},
    {"forms_cx_request_set_muted_call", "IAZ", nullptr},
    {"forms_cx_request_set_group_call", "IAA", nullptr},
    {"forms_cx_request_play_dtmf", "IAA", nullptr},
    {"forms_phonelist_import", "IZ", nullptr},
    {"forms_phonelist_export", "IIIAIAZ", nullptr},
    {"forms_phonelist_loop", "I", nullptr},
    {"forms_phonelist_delete", "IIIA", nullptr},
    {"forms_phonelist_delete_list", "IIIAI", nullptr},
    {"forms_set_focus", "IAA", nullptr},
    {"forms_set_autostart", "IZ", nullptr},
    {"forms_set_offline", "II", nullptr},
    {"forms_set_hotkey", "IIA", nullptr},
    {"forms_set_desktop_notifications", "IZ", nullptr},
    {"forms_start_external_app", "IAA", nullptr},
    {"forms_set_docking", "II", nullptr},
    {"forms_app_window_opened", "IAA", nullptr},
    {"forms_set_resize", "IAII", nullptr},
    {"forms_keyboard_event", "IIZ", nullptr},
    {"forms_mouse_event", "IIIZZ", nullptr},
    {"forms_mouse_wheel_event", "IZ", nullptr},
    {"forms_start_screen_capture", "I", nullptr},
    {"forms_stop_screen_capture", "I", nullptr},
    {"forms_set_conn_info", "IZZAAA", nullptr},
    {nullptr, nullptr, nullptr},
};
