// The forms properties the core sets and the settings it asks for.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "client/ios/app/phone_ios_delegate.h"
#include "client/ios/core/ios_tables.h"
#include "platform/app_bridge/ios_bridge.h"
#include "platform/documents/documents_dir.h"
#include "platform/hid_idle/hid_idle.h"
#include "platform/launcher/launcher.h"
#include "platform/user_defaults/user_defaults.h"
#include "platform/workspace/workspace.h"

namespace {

// The shared store of the application group and the launcher helper, deployment values.
constexpr const char* applicationGroupSuite = "group.org.hublio";
constexpr const char* launcherHelperBundleId = "org.hublio.plugin.launcher";
// A shorter idle time before going offline is taken as 1 s.
constexpr int minimumOfflineAfterMs = 1000;
constexpr unsigned offlineCheckMs = 5000;

bool Flag(const char* v)
{
    return v && *v && strcmp(v, "0");
}

// The leading decimal integer, 0 without one (clamped to int).
int Integer(const char* v)
{
    if (!v) return 0;
    long long n = strtoll(v, nullptr, 10);
    if (n > INT32_MAX) return INT32_MAX;
    if (n < INT32_MIN) return INT32_MIN;
    return (int)n;
}

std::atomic<bool> logBrowser{false};
std::atomic<bool> ringInHeadset{false};

}  // namespace

bool PhoneIosDelegate::LogBrowser()
{
    return logBrowser;
}

bool PhoneIosDelegate::RingInHeadset()
{
    return ringInHeadset;
}

void PhoneIosDelegate::ClearProcessFlags()
{
    logBrowser = false;
    ringInHeadset = false;
}

void PhoneIosDelegate::formsSetFormsProperty(const char* key, const char* value)
{
    if (!key) return;
    // Values may be personal: only the key is logged.
    ios_printf("formsSetFormsProperty %s", key);
    std::string k = key;
    const char* v = value ? value : "";
    if (k == "FORMS/NEW-CONTACT-NAME") add_contact_name = v;
    else if (k == "FORMS/NEW-CONTACT-H323") add_contact_h323 = v;
    else if (k == "FORMS/NEW-CONTACT-E164") add_contact_e164 = v;
    else if (k == "CPU/LOG-BROWSER") logBrowser = Flag(v);
    else if (k == "CPU/SAVE-LOG") CallHook(hooks.save_log, Flag(v));
    else if (k == "CPU/EMAIL-LOGS") CallHook(hooks.email_logs);
    else if (k == "CPU/CLEAR-LOGS") CallHook(hooks.clearLogs);
    else if (k == "ANDROID/DIALER-CLAIM") dialer_claim = Integer(v);
    else if (k == "ANDROID/GSM-USE") {
        state.gsm_use = Integer(v);
        updateNoMediaCall();
    }
    else if (k == "FORMS/GSM-CALL-METHOD") state.gsm_call_method = Integer(v);
    else if (k == "FORMS/MOBILITY-DEVICE-ID") state.mobility_device_id = ShellTextFromUtf8(v);
    else if (k == "FORMS/MOBILITY-PHONE-NUMBER") state.mobility_phone_number = ShellTextFromUtf8(v);
    else if (k == "ANDROID/DOCKING-SWITCHES-HOOK") docking_switches_hook = Flag(v);
    else if (k == "FORMS/RING-IN-HEADSET") ringInHeadset = Flag(v);
    else if (k == "FORMS/ACTIVE-AFTER-CLOSE") state.activeAfterClose = Flag(v);
    else if (k == "FORMS/ACTIVE-AFTER-CLOSE-ASKED") state.activeAfterCloseAsked = Flag(v);
    else if (k == "CPU/SHUTDOWN") {
        if (Flag(v)) forms_event_shutdown(1);
    }
    else if (k == "PHONE/DIAL-LOCATION") {
        state.dial_location = ShellTextFromUtf8(v);
        state.dial_location_parts = ParseDialLocation(v);
    }
    else if (k == "PHONE/ACTIVE-USER-REGSTATE") {
        state.registrationStateValue = 1;
        registrationState(1);
        if (Integer(v) == 1) UnclaimedIncomingCallCheck();
    }
    else if (k == "PHONE/DIAL-GSM") {
        // Number, ";", the PBX number text; a value without ";" is no request.
        const char* semicolon = strchr(v, ';');
        if (semicolon) dialGSM(std::string(v, semicolon), semicolon + 1);
        else ios_printf("formsSetFormsProperty PHONE/DIAL-GSM without PBX number ignored");
    }
    // The core sends it under this key too (ios_main::DialDirectGsm).
    else if (k == "PHONE/DIAL-DIRECT-GSM") dialDirectGSM(v);
    else if (k == "FORMS/PUSH-PASSWORD") {
        UserDefaultsSetString(std::string(applicationGroupSuite) + "/pushPassword", v);
        UserDefaultsSynchronize();
    }
    else if (k == "FORMS/DISABLE-POWER-SAVING") DisablePowerSaving(Flag(v), v);
    else if (k == "FORMS/SET-PREVIEW-CODER") {
        state.previewCoder = Integer(v);
        for (const std::shared_ptr<ActiveCamera>& camera : activeCameras) camera->changePreviewCoder(state.previewCoder);
    }
    else if (k == "FORMS/SET-WEBCAM-CODER") {
        state.webcamCoder = Integer(v);
        for (const std::shared_ptr<ActiveCamera>& camera : activeCameras) camera->changeWebcamCoder(state.webcamCoder);
    }
    else if (k == "FORMS/SOFTWARE-UPDATE") WorkspaceOpenURL("file://" + DocumentsDirectory() + "/hublio.pkg");
}

void PhoneIosDelegate::formsSetAutostart(bool on)
{
    ios_printf("formsSetAutostart %i", on ? 1 : 0);
    if (!LauncherSetLoginItemEnabled(launcherHelperBundleId, on)) ios_printf("SMLoginItemSetEnabled failed!");
}

void PhoneIosDelegate::formsSetOffline(int offlineAfterMs)
{
    ios_printf("formsSetOffline %i", offlineAfterMs);
    if (offlineAfterMs == 0) {
        if (offlineTimer) app->CancelPerform(offlineTimer);
        offlineTimer = 0;
    }
    else {
        // Below a second the check would run on every loop pass.
        if (offlineAfterMs < minimumOfflineAfterMs) offlineAfterMs = minimumOfflineAfterMs;
        if (!offlineTimer || offlineAfterMs != state.offlineAfter) {
            if (offlineTimer) app->CancelPerform(offlineTimer);
            ScheduleOfflineCheck((unsigned)(offlineAfterMs / 1000) * 1000);
        }
    }
    state.offlineAfter = offlineAfterMs;
}

void PhoneIosDelegate::ScheduleOfflineCheck(unsigned ms)
{
    std::weak_ptr<char> alive = life.Weak();
    offlineTimer = app->PerformAfterDelay(ms, [this, alive] {
        if (alive.expired()) return;
        offlineTimer = 0;
        offlineTimerTimeout();
    });
}

void PhoneIosDelegate::offlineTimerTimeout()
{
    long long idle = (long long)SystemIdleTime() * 1000;
    ios_printf("offlineTimerTimeout idle msec %lli", idle);
    unsigned next;
    if (state.offlineAfter < idle) {
        if (!state.autoOffline) {
            ios_printf("offlineTimerTimeout offline %lli > %i", idle, state.offlineAfter);
            Event(eventOffline, {IosArg::Flag(true)});
        }
        state.autoOffline = true;
        next = offlineCheckMs;
    }
    else {
        if (state.autoOffline) {
            ios_printf("offlineTimerTimeout back online offlineAfter=%i", state.offlineAfter);
            Event(eventOffline, {IosArg::Flag(false)});
        }
        state.autoOffline = false;
        next = (unsigned)(state.offlineAfter / 1000) * 1000;
    }
    ScheduleOfflineCheck(next);
}

void PhoneIosDelegate::forms_event_call_error_(const char* callRef, int error)
{
    Event(eventCallError, {IosArg::Text(callRef), IosArg::Int(error)});
}

void PhoneIosDelegate::forms_event_contacts_search_result(int event, const char* ref)
{
    // Only the two answer events carry this pair of texts.
    bool lookup = event == (int)eventContactsLookupResult;
    JsonIo doc;
    uint16_t root = doc.add_object(JsonIo::NONE, std::nullopt);
    doc.add_string(root, u"mt", lookup ? u"LookupResult" : u"SearchResult");
    std::u16string text;
    text.reserve(1024);
    doc.encode(text);
    Event(lookup ? eventContactsLookupResult : eventContactsSearchResult,
          {IosArg::Text(ref), IosArg::Text(ShellTextUtf8(text).c_str())});
}

PhoneIosDelegate::DeviceColor PhoneIosDelegate::colorRGB(int rgb)
{
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0, 1.0};
}

void PhoneIosDelegate::DisablePowerSaving(bool on, const char* value)
{
    IOPMAssertionID held = systemPowerContext ? systemPowerContext->assertion : 0;
    ios_printf("DisablePowerSaving active=%s disable_power_saving=%i AssertionID=%x", value,
               state.disable_power_saving, held);
    if (!systemPowerContext) return;
    if (on) {
        if (state.disable_power_saving == 0) {
            IOPMAssertionID id = 0;
            if (IOPMAssertionCreateWithName(kIOPMAssertionTypeNoDisplaySleep, kIOPMAssertionLevelOn,
                                            "Disable screen saver", &id) != kIOReturnSuccess)
                id = 0;
            systemPowerContext->assertion = id;
            systemPowerContext->cancelSleep = true;
        }
        state.disable_power_saving++;
        return;
    }
    if (state.disable_power_saving == 0) return;
    if (--state.disable_power_saving == 0 && systemPowerContext->assertion) {
        IOPMAssertionRelease(systemPowerContext->assertion);
        systemPowerContext->assertion = 0;
        systemPowerContext->cancelSleep = false;
    }
}

int64_t PhoneIosDelegate::SystemIdleTime()
{
    int64_t nanoseconds;
    if (!HIDSystemIdleTime(&nanoseconds)) return -1;
    return nanoseconds >> 30;
}
