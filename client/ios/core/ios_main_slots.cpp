// What the services tell the UI: each operation becomes one post of the operation ring, for the
// forms bridge (object id 0) on the main thread.
#include <cstdio>

#include "client/ios/core/certificate_file.h"
#include "client/ios/core/ios_main.h"
#include "client/ios/core/localized_text.h"
#include "sdk/common/base/build_number.h"

namespace {

// The rows of the three form texts.
constexpr int formTextRows[3] = {24, 25, 39};
constexpr int maxArgs = 16;

const char* OrEmpty(const char* text)
{
    return text ? text : "";
}

// The five call flags, first in bit 0.
int CallFlags(bool f0, bool f1, bool f2, bool f3, bool f4)
{
    return (f0 ? 1 : 0) | (f1 ? 2 : 0) | (f2 ? 4 : 0) | (f3 ? 8 : 0) | (f4 ? 16 : 0);
}

IosArg Text(const char* text)
{
    return IosArg::Text(text);
}

IosArg Int(int value)
{
    return IosArg::Int(value);
}

IosArg Flag(bool on)
{
    return IosArg::Flag(on);
}

}  // namespace

void ios_main::Post(IosAsyncOp op, std::initializer_list<IosArg> args)
{
    IosArg all[maxArgs + 1] = {IosArg::Int(0)};
    size_t n = 1;
    for (const IosArg& a : args)
        if (n <= maxArgs) all[n++] = a;
    AsyncQueuePost(&theAsyncQueue, static_cast<u32>(op), all, n);
}

void ios_main::SetFormsProperty(const char* key, const char* value)
{
    Post(IosAsyncOp::forms_set_forms_property, {Text(key), Text(value)});
}

void ios_main::SetFormsFlag(const char* key, bool on)
{
    SetFormsProperty(key, on ? "1" : "0");
}

void ios_main::PostFormTexts(IosAsyncOp op, int column)
{
    for (int row : formTextRows) Post(op, {Text(LocalizedText(row, column))});
}

void ios_main::LogFlagsChanged(TraceFlagRegistry* registry, const char* appName, const char* appDomain, u64 flags,
                               u8 disableHexdumps, UDebugLogFlags* source)
{
    SetFormsFlag("CPU/LOG-BROWSER", registry && (registry->flags >> 34 & 1));
    SetFormsFlag("CPU/SAVE-LOG", registry && registry->AnyServiceFlags());
}

void ios_main::SetCertificate(const char* cert)
{
    SetFormsProperty("FORMS/CERTIFICATE", cert);
}

void ios_main::WebserverStarted(const char* webserver, const char* webserverUrl, const char* startFixCertUrl)
{
    char userAgent[128];
    snprintf(userAgent, sizeof userAgent, "hublio/%s %s", HUBLIO_BUILD_NUMBER, "(macOS)");
    Post(IosAsyncOp::forms_webserver_started, {Text(webserver), Text(userAgent), Text(webserverUrl), Text(startFixCertUrl)});
}

void ios_main::SetLanguage(int language)
{
    PostFormTexts(IosAsyncOp::forms_change_localized_text, LocalizedColumn(language));
}

void ios_main::RasRegistrationCheckConfirm()
{
    SetFormsProperty("PHONE/RAS-REGISTRATION-CHECK-CONFIRM", "");
}

void ios_main::DisablePowerSaving(bool on)
{
    SetFormsFlag("FORMS/DISABLE-POWER-SAVING", on);
}

void ios_main::SetFocus(const char* app, const char* title)
{
    Post(IosAsyncOp::forms_set_focus, {Text(app), Text(title)});
}

void ios_main::AppWindowOpened(const char* app, const char* title)
{
    Post(IosAsyncOp::forms_app_window_opened, {Text(app), Text(title)});
}

void ios_main::SetResize(const char* app, int width, int height)
{
    Post(IosAsyncOp::forms_set_resize, {Text(app), Int(width), Int(height)});
}

void ios_main::SetOffline(int offline)
{
    Post(IosAsyncOp::forms_set_offline, {Int(offline)});
}

void ios_main::SetAutostart(bool on)
{
    Post(IosAsyncOp::forms_set_autostart, {Flag(on)});
}

void ios_main::SetDesktopNotifications(bool on)
{
    Post(IosAsyncOp::forms_set_desktop_notifications, {Flag(on)});
}

void ios_main::SetHotkey(int id, const char* hotkey)
{
    Post(IosAsyncOp::forms_set_hotkey, {Int(id), Text(hotkey)});
}

void ios_main::StartExternalApp(const char* app, const char* param)
{
    Post(IosAsyncOp::forms_start_external_app, {Text(app), Text(param)});
}

void ios_main::SetDocking(int docking)
{
    Post(IosAsyncOp::forms_set_docking, {Int(docking)});
}

void ios_main::ActiveUserRegState(bool on)
{
    SetFormsFlag("PHONE/ACTIVE-USER-REGSTATE", on);
}

void ios_main::DialDirectGsm(const char* number)
{
    SetFormsProperty("PHONE/DIAL-DIRECT-GSM", number);
}

void ios_main::ShowIfLocked(const char* text, bool show)
{
    SetFormsProperty(show ? "FORMS/SHOW-IF-LOCKED" : "FORMS/HIDE-IF-LOCKED", text);
}

void ios_main::ShowUnlock()
{
    SetFormsProperty("FORMS/SHOW-UNLOCK", "1");
}

void ios_main::AddLocalNotification(const char* id, int type, const char* title, const char* text,
                                    const char* smallIcon, const char* largeIcon, const char* soundUrl,
                                    const char* buttonTitle, const char* acceptTitle, const char* rejectTitle,
                                    const char* link)
{
    Post(IosAsyncOp::forms_add_local_notification,
         {Text(id), Int(type), Text(OrEmpty(title)), Text(OrEmpty(text)), Text(OrEmpty(smallIcon)),
          Text(OrEmpty(largeIcon)), Text(OrEmpty(soundUrl)), Text(OrEmpty(buttonTitle)), Text(OrEmpty(acceptTitle)),
          Text(OrEmpty(rejectTitle)), Text(OrEmpty(link))});
}

void ios_main::RemoveLocalNotification(const char* id)
{
    Post(IosAsyncOp::forms_remove_local_notification, {Text(id)});
}

void ios_main::SoftwareUpdate()
{
    SetFormsProperty("FORMS/SOFTWARE-UPDATE", "");
}

void ios_main::SetBadgeCount(const char* id, int count, const char* text)
{
    Post(IosAsyncOp::forms_set_badge_count, {Text(id), Int(count), Text(OrEmpty(text))});
}

void ios_main::SetPushPassword(const char* password)
{
    SetFormsProperty("FORMS/PUSH-PASSWORD", password);
}

void ios_main::DetectWebcams(const char* context)
{
    Post(IosAsyncOp::forms_detect_webcams, {Text(context)});
}

void ios_main::StartWebcam(const char* id, const char* context, int width, int height, bool hdVideo)
{
    Post(IosAsyncOp::forms_start_webcam, {Text(id), Text(context), Int(width), Int(height), Flag(hdVideo)});
}

void ios_main::StopWebcam(const char* id)
{
    Post(IosAsyncOp::forms_stop_webcam, {Text(id)});
}

void ios_main::WebcamFullIntraRequest(const char* id)
{
    Post(IosAsyncOp::forms_webcam_full_intra_request, {Text(id)});
}

void ios_main::VideoTranscode(int slot, u32 timestamp, u32 duration, int seqDiff, const void* data, u32 len,
                              u32 width, u32 height, u32 stride, u32 flags, int from, int to)
{
    Post(IosAsyncOp::forms_video_transcode,
         {Int(slot), Int(static_cast<int>(timestamp)), Int(static_cast<int>(duration)), Int(seqDiff),
          IosArg::Bytes(data, data ? len : 0), Int(static_cast<int>(width)), Int(static_cast<int>(height)),
          Int(static_cast<int>(stride)), Int(static_cast<int>(flags)), Int(from), Int(to)});
}

void ios_main::KeyboardEvent(int key, bool keyDown)
{
    Post(IosAsyncOp::forms_keyboard_event, {Int(key), Flag(keyDown)});
}

void ios_main::MouseEvent(int x, int y, bool right, bool keyDown)
{
    Post(IosAsyncOp::forms_mouse_event, {Int(x), Int(y), Flag(right), Flag(keyDown)});
}

void ios_main::MouseWheelEvent(bool up)
{
    Post(IosAsyncOp::forms_mouse_wheel_event, {Flag(up)});
}

void ios_main::ContactsSearch(const char* id, const char* pattern)
{
    Post(IosAsyncOp::forms_contacts_search, {Text(id), Text(pattern)});
}

void ios_main::ContactsLookup(const char* id, const char* number, const char* prefixIntl, const char* prefixNtl,
                              const char* prefixSubs, const char* areaCode, const char* countryCode)
{
    Post(IosAsyncOp::forms_contacts_lookup, {Text(id), Text(number), Text(prefixIntl), Text(prefixNtl),
                                             Text(prefixSubs), Text(areaCode), Text(countryCode)});
}

void ios_main::WebserverGet(const char* id, const char* resourceName)
{
    Post(IosAsyncOp::forms_webserver_get, {Text(id), Text(resourceName)});
}

void ios_main::WebserverGetSent(const char* id)
{
    Post(IosAsyncOp::forms_webserver_get_sent, {Text(id)});
}

void ios_main::Shutdown()
{
    SetFormsProperty("CPU/SHUTDOWN", "1");
}

void ios_main::EmailLogs()
{
    SetFormsProperty("CPU/EMAIL-LOGS", "1");
}

void ios_main::ClearLogs()
{
    SetFormsProperty("CPU/CLEAR-LOGS", "1");
}

void ios_main::OrientationAdaptationOff(bool off)
{
    SetFormsFlag("FORMS/ORIENTATION-ADAPTATION-OFF", off);
}

void ios_main::DisplayOnIfCharging(unsigned mode)
{
    char text[16];
    snprintf(text, sizeof text, "%u", mode);
    SetFormsProperty("FORMS/DISPLAY-ON-IF-CHARGING", text);
}

void ios_main::StatusBarAppearance(unsigned a, unsigned b, unsigned c)
{
    char text[16];
    snprintf(text, sizeof text, "%u", a << 24 | b << 25 | c);
    SetFormsProperty("FORMS/STATUS-BAR-APPEARANCE", text);
}

void ios_main::RingInHeadset(bool on)
{
    SetFormsFlag("FORMS/RING-IN-HEADSET", on);
}

void ios_main::HideFromNativeCallList(bool on)
{
    SetFormsFlag("FORMS/HIDE-FROM-NATIVE-CALL-LIST", on);
}

void ios_main::ActiveAfterClose(bool on)
{
    SetFormsFlag("FORMS/ACTIVE-AFTER-CLOSE", on);
}

void ios_main::ActiveAfterCloseAsked(bool on)
{
    SetFormsFlag("FORMS/ACTIVE-AFTER-CLOSE-ASKED", on);
}

void ios_main::CxUse(bool use, const char* ringtone, bool supportsVideo, int maximumCallGroups,
                     int maximumCallsPerCallGroup)
{
    Post(IosAsyncOp::forms_cx_use,
         {Flag(use), Text(ringtone), Flag(supportsVideo), Int(maximumCallGroups), Int(maximumCallsPerCallGroup)});
}

void ios_main::CxReportNewIncomingCall(const char* id, const char* number, const char* name, const char* transfer,
                                       const char* called, bool f0, bool f1, bool f2, bool f3, bool f4)
{
    Post(IosAsyncOp::forms_cx_report_new_incoming_call, {Text(id), Text(number), Text(name), Text(transfer),
                                                         Text(called), Int(CallFlags(f0, f1, f2, f3, f4))});
}

void ios_main::CxReportOutgoingCallConnecting(const char* id)
{
    Post(IosAsyncOp::forms_cx_report_outgoing_call_connecting, {Text(id)});
}

void ios_main::CxReportOutgoingCallConnected(const char* id)
{
    Post(IosAsyncOp::forms_cx_report_outgoing_call_connected, {Text(id)});
}

void ios_main::CxReportCallUpdated(const char* id, const char* number, const char* name, const char* transfer,
                                   const char* called, bool f0, bool f1, bool f2, bool f3, bool f4)
{
    Post(IosAsyncOp::forms_cx_report_call_updated, {Text(id), Text(number), Text(name), Text(transfer),
                                                    Text(called), Int(CallFlags(f0, f1, f2, f3, f4))});
}

void ios_main::CxReportCallEnded(const char* id, int reason)
{
    Post(IosAsyncOp::forms_cx_report_call_ended, {Text(id), Int(reason)});
}

void ios_main::CxRequestStartCall(const char* id, const char* number, const char* name, bool video)
{
    Post(IosAsyncOp::forms_cx_request_start_call, {Text(id), Text(number), Text(name), Flag(video)});
}

void ios_main::CxRequestEndCall(const char* id)
{
    Post(IosAsyncOp::forms_cx_request_end_call, {Text(id)});
}

void ios_main::CxRequestSetHeldCall(const char* id, bool held)
{
    Post(IosAsyncOp::forms_cx_request_set_held_call, {Text(id), Flag(held)});
}

void ios_main::CxRequestSetMutedCall(const char* id, bool muted)
{
    Post(IosAsyncOp::forms_cx_request_set_muted_call, {Text(id), Flag(muted)});
}

void ios_main::CxRequestSetGroupCall(const char* id, const char* with)
{
    Post(IosAsyncOp::forms_cx_request_set_group_call, {Text(id), Text(with)});
}

void ios_main::CxRequestPlayDtmf(const char* id, const char* digits)
{
    Post(IosAsyncOp::forms_cx_request_play_dtmf, {Text(id), Text(digits)});
}

void ios_main::WriteCertificateFile(const char* text, const void* bytes, u32 len)
{
    CertificateFileWrite(bytes, len);
    SetFormsProperty("FORMS/FIX-CERT", text);
}

size_t ios_main::BuildCertificateProfile(char* dest, size_t capacity, const char* cert, size_t len)
{
    return CertificateProfileBuild(dest, capacity, cert, len);
}

void ios_main::StartScreenCapture()
{
    Post(IosAsyncOp::forms_start_screen_capture, {});
}

void ios_main::StopScreenCapture()
{
    Post(IosAsyncOp::forms_stop_screen_capture, {});
}

void ios_main::RccAppConnected(bool on)
{
    SetFormsFlag("PHONE/RCC-APP-CONNECTED", on);
}
