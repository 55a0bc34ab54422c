#include "client/ios/app/ios_forms.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "client/ios/app/forms_delegate.h"
#include "client/ios/core/ios_tables.h"
#include "client/ios/ios_async/event_queue.h"

namespace {

constexpr size_t pushTokenMax = 511;

// The arguments of the running operation after its object id, read in signature order: texts
// leave the ring (freed here), bytes of op 12 are claimed for the delegate.
class FormsArgs {
public:
    explicit FormsArgs(IosAsync* a)
    {
        const char* sig = iosAsyncTable[a->LastHandler()].signature;
        for (const char* s = sig + 1; *s; s++) {
            Arg arg;
            if (*s == 'A') arg.text = a->GetString();
            else if (*s == 'Z') arg.value = a->GetBool() ? 1 : 0;
            else if (*s == 'B') arg.bytes = a->GetByteArray(&arg.length, true);
            else arg.value = a->GetInt();
            args.push_back(arg);
        }
    }
    ~FormsArgs()
    {
        for (Arg& a : args) {
            free(a.text);
            free(a.bytes);
        }
    }
    FormsArgs(const FormsArgs&) = delete;
    FormsArgs& operator=(const FormsArgs&) = delete;

    // Out-of-range indexes read as null or 0: a table and a method that disagree lose nothing.
    const char* A(size_t i) const { return i < args.size() ? args[i].text : nullptr; }
    int I(size_t i) const { return i < args.size() ? args[i].value : 0; }
    bool Z(size_t i) const { return I(i) != 0; }
    // The bytes move to the caller.
    byte* TakeBytes(size_t i, u32* length)
    {
        if (i >= args.size()) return nullptr;
        byte* b = args[i].bytes;
        *length = args[i].length;
        args[i].bytes = nullptr;
        return b;
    }

private:
    struct Arg {
        char* text = nullptr;
        byte* bytes = nullptr;
        u32 length = 0;
        int value = 0;
    };
    std::vector<Arg> args;
};

IOSFormsDelegate* DelegateOf(void* target)
{
    return target ? static_cast<IOSForms*>(target)->formsDelegate : nullptr;
}

// An operation that only calls the delegate: the bridge reads the arguments even without one, so
// that their copies are freed.
template <void (*Call)(IOSFormsDelegate*, FormsArgs&)> void Forward(void* target, IosAsync* a)
{
    FormsArgs args(a);
    IOSFormsDelegate* d = DelegateOf(target);
    if (d) Call(d, args);
}

void AddLocalizedText(void* target, IosAsync* a)
{
    FormsArgs args(a);
    if (!target) return;
    const char* text = args.A(0);
    static_cast<IOSForms*>(target)->localized_texts.push_back(text ? text : "");
}

void ChangeLocalizedText(void* target, IosAsync* a)
{
    FormsArgs args(a);
    IOSForms* forms = static_cast<IOSForms*>(target);
    if (!forms || forms->localized_texts.empty()) return;
    const char* text = args.A(0);
    int& index = forms->change_localized_texts_index;
    if (index < 0 || (size_t)index >= forms->localized_texts.size()) index = 0;
    forms->localized_texts[(size_t)index] = text ? text : "";
    if ((size_t)++index < forms->localized_texts.size()) return;
    index = 0;
    if (forms->formsDelegate) forms->formsDelegate->formsSetLanguage();
}

void Ignore(void* target, IosAsync* a)
{
    FormsArgs args(a);
}

void PhonelistImport(void* target, IosAsync* a)
{
    FormsArgs args(a);
    if (target) static_cast<IOSForms*>(target)->event_phonelist_import(-1);
}

void PhonelistLoop(void* target, IosAsync* a)
{
    FormsArgs args(a);
    if (target) static_cast<IOSForms*>(target)->ios_event->Enqueue(eventPhonelistLoop, {IosArg::Int(0)});
}

void VideoTranscode(IOSFormsDelegate* d, FormsArgs& x)
{
    u32 length = 0;
    byte* frame = x.TakeBytes(4, &length);
    d->formsVideoTranscode(x.I(0), x.I(1), x.I(2), (short)x.I(3), frame, length, x.I(5), x.I(6), x.I(7), x.I(8),
                           x.I(9), x.I(10));
}

struct Row {
    const char* selector;
    IosAsyncMethod method;
};

// clang-format off
const Row rows[] = {
    {"forms_add_localized_text:", AddLocalizedText},
    {"forms_create:", Ignore},
    {"forms_change_localized_text:", ChangeLocalizedText},
    {"forms_set_forms_property:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsSetFormsProperty(x.A(0), x.A(1)); }>},
    {"forms_webserver_started:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsWebserverStarted(x.A(0), x.A(1), x.A(2), x.A(3)); }>},
    {"forms_add_local_notification:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) {
        d->formsAddLocalNotification(x.A(0), x.I(1), x.A(2), x.A(3), x.A(4), x.A(5), x.A(6), x.A(7), x.A(8), x.A(9), x.A(10)); }>},
    {"forms_remove_local_notification:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsRemoveLocalNotification(x.A(0)); }>},
    {"forms_set_badge_count:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsSetBadgeCount(x.A(0), x.I(1), x.A(2)); }>},
    {"forms_detect_webcams:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsDetectWebcams(x.A(0)); }>},
    {"forms_start_webcam:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsStartWebcam(x.A(0), x.A(1), x.I(2), x.I(3), x.Z(4)); }>},
    {"forms_stop_webcam:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsStopWebcam(x.A(0)); }>},
    {"forms_webcam_full_intra_request:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsWebcamFullIntraRequest(x.A(0)); }>},
    {"forms_video_transcode:", Forward<VideoTranscode>},
    {"forms_contacts_search:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsContactsSearch(x.A(0), x.A(1)); }>},
    {"forms_contacts_search_more:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsContactsSearchMore(); }>},
    {"forms_contacts_lookup:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) {
        d->formsContactsLookup(x.A(0), x.A(1), x.A(2), x.A(3), x.A(4), x.A(5), x.A(6)); }>},
    {"forms_webserver_get:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsWebserverGet(x.A(0), x.A(1)); }>},
    {"forms_webserver_get_sent:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsWebserverGetSent(x.A(0)); }>},
    {"forms_cx_use:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsCxUse(x.Z(0), x.A(1), x.Z(2), x.I(3), x.I(4)); }>},
    {"forms_cx_report_new_incoming_call:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) {
        d->formsCxReportNewIncomingCall(x.A(0), x.A(1), x.A(2), x.A(3), x.A(4), x.I(5)); }>},
    {"forms_cx_report_outgoing_call_connecting:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsCxReportOutgoingCallConnecting(x.A(0)); }>},
    {"forms_cx_report_outgoing_call_connected:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsCxReportOutgoingCallConnected(x.A(0)); }>},
    {"forms_cx_report_call_updated:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) {
        d->formsCxReportCallUpdated(x.A(0), x.A(1), x.A(2), x.A(3), x.A(4), x.I(5)); }>},
    {"forms_cx_report_call_ended:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsCxReportCallEnded(x.A(0), x.I(1)); }>},
    {"forms_cx_request_start_call:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsCxRequestStartCall(x.A(0), x.A(1), x.A(2), x.Z(3)); }>},
    {"forms_cx_request_end_call:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsCxRequestEndCall(x.A(0)); }>},
    {"forms_cx_request_set_held_call:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsCxRequestSetHeldCall(x.A(0), x.Z(1)); }>},
    {"forms_cx_request_set_muted_call:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsCxRequestSetMutedCall(x.A(0), x.Z(1)); }>},
    {"forms_cx_request_set_group_call:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsCxRequestSetGroupCall(x.A(0), x.A(1)); }>},
    {"forms_cx_request_play_dtmf:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsCxRequestPlayDTMF(x.A(0), x.A(1)); }>},
    {"forms_phonelist_import:", PhonelistImport},
    {"forms_phonelist_export:", Ignore},
    {"forms_phonelist_loop:", PhonelistLoop},
    {"forms_phonelist_delete:", Ignore},
    {"forms_phonelist_delete_list:", Ignore},
    {"forms_set_focus:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsSetFocus(x.A(0), x.A(1)); }>},
    {"forms_set_autostart:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsSetAutostart(x.Z(0)); }>},
    {"forms_set_offline:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsSetOffline(x.I(0)); }>},
    {"forms_set_hotkey:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsSetHotkey(x.I(0), x.A(1)); }>},
    {"forms_set_desktop_notifications:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsSetDesktopNotifications(x.Z(0)); }>},
    {"forms_start_external_app:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsStartExternalApp(x.A(0), x.A(1)); }>},
    {"forms_set_docking:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsSetDocking(x.I(0)); }>},
    {"forms_app_window_opened:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsAppWindowOpened(x.A(0), x.A(1)); }>},
    {"forms_set_resize:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsSetResize(x.A(0), x.I(1), x.I(2)); }>},
    {"forms_keyboard_event:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsKeyboardEvent(x.I(0), x.Z(1)); }>},
    {"forms_mouse_event:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsMouseEvent(x.I(0), x.I(1), x.Z(2), x.Z(3)); }>},
    {"forms_mouse_wheel_event:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsMouseWheelEvent(x.Z(0)); }>},
    {"forms_start_screen_capture:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsStartScreenCapture(); }>},
    {"forms_stop_screen_capture:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsStopScreenCapture(); }>},
    {"forms_set_conn_info:", Forward<[](IOSFormsDelegate* d, FormsArgs& x) { d->formsSetConnInfo(x.Z(0), x.Z(1), x.A(2), x.A(3), x.A(4)); }>},
};
// clang-format on

void AppendHex(std::string& out, const std::vector<byte>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    for (byte b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
}

}  // namespace

IOSForms::IOSForms(int id, IosEvent* ios_event) : ios_event(ios_event) {}

IosAsyncMethod IOSForms::Resolve(const char* selector)
{
    for (const Row& r : rows)
        if (!strcmp(r.selector, selector)) return r.method;
    return nullptr;
}

std::string IOSForms::LocalizedText(size_t index) const
{
    return index < localized_texts.size() ? localized_texts[index] : std::string();
}

void IOSForms::Command(const char* key, const char* value)
{
    ios_event->Enqueue(eventCommand, {IosArg::Text(key), IosArg::Text(value)});
}

void IOSForms::event_headset_plugged_(bool plugged)
{
    Command("DSP/HEADSET-PLUGGED", plugged ? "1" : "0");
}

void IOSForms::event_headset_hook_()
{
    Command("DSP/HEADSET-HOOK", "");
}

namespace {

std::string DialText(const char* target, const char* name, int videoMode)
{
    return std::string(target ? target : "") + "\n" + (name ? name : "") + "\n" + std::to_string(videoMode);
}

}  // namespace

void IOSForms::event_dial_number_(const char* number, const char* name, int videoMode)
{
    Command("PHONE/DIAL-NUMBER", DialText(number, name, videoMode).c_str());
}

void IOSForms::event_dial_sip_(const char* address, const char* name, int videoMode)
{
    Command("PHONE/DIAL-SIP", DialText(address, name, videoMode).c_str());
}

void IOSForms::event_start_chat_(const char* text)
{
    Command("PHONE/START-CHAT", text);
}

void IOSForms::event_transfer_to_number_(const char* text)
{
    Command("PHONE/TRANSFER-TO-NUMBER", text);
}

void IOSForms::event_pbx_velmora_data_mobility_(const char* text)
{
    Command("PHONE/PBX-VELMORA-DATA-MOBILITY", text);
}

void IOSForms::event_pause_subscriptions_(bool pause)
{
    Command("PHONE/PAUSE-SUBSCRIPTIONS", pause ? "1" : "0");
}

std::string IOSForms::PushTokenText(const std::vector<byte>* token, const std::vector<byte>* tokenVoip,
                                    bool development)
{
    // A part that does not fit is left out whole: a cut token is no token.
    std::string text;
    if (tokenVoip) {
        text = development ? "0036" : "0035";
        AppendHex(text, *tokenVoip);
        if (text.size() > pushTokenMax) text.clear();
    }
    if (token) {
        std::string part = development ? "0039" : "0038";
        AppendHex(part, *token);
        if (!text.empty()) part.insert(part.begin(), ' ');
        if (text.size() + part.size() <= pushTokenMax) text += part;
    }
    return text;
}

void IOSForms::event_push_token_(const std::vector<byte>* token, const std::vector<byte>* tokenVoip)
{
    Command("PHONE/PUSH-TOKEN", PushTokenText(token, tokenVoip, pushDevelopment).c_str());
}

void IOSForms::trc_(const char* text)
{
    ios_event->Enqueue(eventTrace, {IosArg::Text(text)});
}

void IOSForms::event_phonelist_import_(int value)
{
    ios_event->Enqueue(eventPhonelistImport, {IosArg::Int(0), IosArg::Int(value)});
}
