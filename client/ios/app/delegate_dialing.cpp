// Numbers the application dials: through the telephone system (a dial request for the core) or
// on the mobile network (a "tel:" URL for the system's telephony handler), the dial location's
// normalisation, and the mobility messages to the telephone system.
#include "client/ios/app/phone_ios_delegate.h"
#include "client/ios/shell/dial_numbers.h"
#include "client/ios/shell/ios_xml_io.h"
#include "platform/app_bridge/ios_bridge.h"
#include "platform/workspace/workspace.h"

namespace {

constexpr unsigned dialGsmPendingMs = 10000;

std::u16string U16(const std::string& text)
{
    return ShellTextFromUtf8(text.c_str()).value_or(u"");
}

}  // namespace

void PhoneIosDelegate::SendMobility(const char* element, const std::string* pbxNumber, const bool* on)
{
    IOSXmlIo x;
    int root = x.add_tag(IOSXmlIo::NONE, U16(element));
    if (on) x.add_attrib_bool(root, u"on", *on);
    if (pbxNumber) {
        x.add_attrib(root, u"num", U16(*pbxNumber));
        std::string hw = ShellTextUtf8(state.mobility_device_id);
        if (!hw.empty()) x.add_attrib(root, u"hw", U16(hw));
    }
    std::u16string out;
    out.reserve(1024);
    x.encode(out);
    forms->event_pbx_velmora_data_mobility(ShellTextUtf8(out).c_str());
}

void PhoneIosDelegate::registrationState(int stateValue)
{
    state.registrationStateUp = stateValue == 1;
    updateNoMediaCall();
}

NetworkStatus PhoneIosDelegate::InternetStatus()
{
    if (!internetReachability) {
        internetReachability = ReachabilityForInternetConnection();
        internetReachability->StartNotifier();
    }
    return internetReachability->CurrentReachabilityStatus();
}

bool PhoneIosDelegate::no_media_call_mode_()
{
    NetworkStatus status = InternetStatus();
    return state.gsm_use == 3 || (state.gsm_use == 4 && status != NetworkStatus::ReachableViaWiFi);
}

void PhoneIosDelegate::updateNoMediaCall()
{
    if (!state.registrationStateUp) return;
    bool on = no_media_call_mode_();
    SendMobility("no-media-call", nullptr, &on);
}

void PhoneIosDelegate::dialContact_(const std::string& q)
{
    NetworkStatus status = InternetStatus();
    if (isEmergencyNumber(q)) {
        dialDirectGSM(q);
        return;
    }
    const DialLocation& d = state.dial_location_parts;
    std::string n = contactNumber(d, q);
    bool telephoneSystem;
    if (state.gsm_call_method != 0 && state.registrationStateUp) telephoneSystem = true;
    else if (state.gsm_use == 3 ||
             (state.gsm_use == 2 && (int)q.size() > d.internalLength && !callIsInternal(d, n)) ||
             (state.gsm_use == 4 && status != NetworkStatus::ReachableViaWiFi))
        telephoneSystem = false;
    else telephoneSystem = state.gsm_use == 0 || state.registrationStateUp;
    if (!telephoneSystem) {
        dialDirectGSM(q);
        return;
    }
    if (n.rfind("+", 0) == 0) {
        state.transferToNormalizedNumber = false;
        ios_dial_number(n.c_str());
    }
    else forms->event_dial_number(n.c_str(), nullptr, 0);
}

void PhoneIosDelegate::transferToContact_(const std::string& number)
{
    std::string n = contactNumber(state.dial_location_parts, number);
    if (n.rfind("+", 0) == 0) {
        state.transferToNormalizedNumber = true;
        ios_dial_number(n.c_str());
    }
    else forms->event_transfer_to_number(n.c_str());
}

void PhoneIosDelegate::dialNumber_(const char* number)
{
    if (state.transferToNormalizedNumber) forms->event_transfer_to_number(number);
    else forms->event_dial_number(number, nullptr, 0);
}

void PhoneIosDelegate::dialGSM(const std::string& number, const std::string& pbxNumber)
{
    if (number.empty() || state.dialingGSM) return;
    std::string mobile = ShellTextUtf8(state.mobility_phone_number);
    if (state.gsm_call_method == 2) {
        if (state.registrationStateUp) {
            SendMobility("callback", &pbxNumber, nullptr);
            formsShowToast(ShellFormat("%s...", "Callback"));
        }
        else dialDirectGSM(ShellFormat("%s,%s", mobile.c_str(), pbxNumber.c_str()));
        return;
    }
    if (state.gsm_call_method == 1 && !mobile.empty()) {
        if (state.registrationStateUp) {
            SendMobility("callthru", &pbxNumber, nullptr);
            dialDirectGSM(mobile);
        }
        else dialDirectGSM(ShellFormat("%s,%s", mobile.c_str(), pbxNumber.c_str()));
        return;
    }
    dialDirectGSM(number);
}

void PhoneIosDelegate::dialDirectGSM(const std::string& number)
{
    state.dialingGSM = true;
    WorkspaceOpenURL(ShellFormat("tel:%s", number.c_str()));
    if (dialGsmTimeout) app->CancelPerform(dialGsmTimeout);
    std::weak_ptr<char> alive = life.Weak();
    dialGsmTimeout = app->PerformAfterDelay(dialGsmPendingMs, [this, alive] {
        if (alive.expired()) return;
        dialGsmTimeout = 0;
        dialGSMTimeout();
    });
}

void PhoneIosDelegate::dialGSMTimeout()
{
    state.dialingGSM = false;
}
