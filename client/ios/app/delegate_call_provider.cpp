// The core's calls reported to the system's call provider, and the core's requests to it through
// the call controller. cxCalls ties the provider's call identifiers to the core's references.
#include <algorithm>

#include "client/ios/app/phone_ios_delegate.h"
#include "client/ios/core/ios_tables.h"
#include "client/ios/shell/cx_uuid.h"
#include "client/ios/shell/dial_numbers.h"
#include "platform/app_bridge/ios_bridge.h"

namespace {

// An end is never reported earlier than this after the call's creation.
constexpr double minimumCallSeconds = 2.0;
constexpr double releasedKeepSeconds = 30.0;

const char* Text(const char* t)
{
    return t ? t : "";
}

const char* EndReasonName(int reason)
{
    switch (reason) {
    case cxEndedReasonUnanswered: return "Unanswered";
    case cxEndedReasonAnsweredElsewhere: return "AnsweredElsewhere";
    case cxEndedReasonDeclinedElsewhere: return "DeclinedElsewhere";
    default: return "RemoteEnded";
    }
}

double SecondsSince(const std::optional<ShellDate>& t)
{
    if (!t) return 0;
    return std::chrono::duration<double>(std::chrono::system_clock::now() - *t).count();
}

}  // namespace

CxHandle PhoneIosDelegate::HandleOfNumber(const char* number)
{
    if (!number) return {cxHandleTypePhoneNumber, ""};
    std::string n = number;
    if (n.find('@') != std::string::npos) return {cxHandleTypeEmailAddress, n};
    if (number_is_h323(n)) return {cxHandleTypeGeneric, n};
    return {cxHandleTypePhoneNumber, stripSeparators(n)};
}

CxCallUpdate PhoneIosDelegate::CallUpdate(const char* number, const char* name, int flags)
{
    CxCallUpdate u;
    u.remoteHandle = HandleOfNumber(number);
    u.localizedCallerName = Text(name);
    u.hasVideo = flags & 1;
    u.supportsDTMF = flags & 2;
    u.supportsHolding = flags & 4;
    u.supportsGrouping = true;
    u.supportsUngrouping = flags & 16;
    return u;
}

std::shared_ptr<CxCall> PhoneIosDelegate::FindCxCallByRef(const char* callRef)
{
    std::optional<ShellUuid> u = UUIDWithString(callRef);
    if (!u) return nullptr;
    for (const std::shared_ptr<CxCall>& c : state.cxCalls)
        if (c->conf_id && *c->conf_id == *u) return c;
    return nullptr;
}

std::shared_ptr<CxCall> PhoneIosDelegate::FindCxCallById(const CxUuid& uuid)
{
    for (const std::shared_ptr<CxCall>& c : state.cxCalls)
        if (c->uuid == uuid) return c;
    return nullptr;
}

// A call the provider knew before the core reported it.
std::shared_ptr<CxCall> PhoneIosDelegate::FirstUnknownCxCall()
{
    for (const std::shared_ptr<CxCall>& c : state.cxCalls)
        if (!c->released && !c->conf_id) return c;
    return nullptr;
}

std::string PhoneIosDelegate::CxRef(const CxCall& call)
{
    return stringWithUUID(call.conf_id);
}

void PhoneIosDelegate::Event(u32 index, std::initializer_list<IosArg> args)
{
    if (ios_event) ios_event->Enqueue(index, args);
}

void PhoneIosDelegate::formsCxUse(bool use, const char* ringtone, bool supportsVideo, int maximumCallGroups,
                                  int maximumCallsPerCallGroup)
{
    if (!use) {
        cxProvider.reset();
        cxCallController.reset();
        return;
    }
    CxProviderConfiguration c = ProviderConfiguration(ringtone);
    c.supportsVideo = supportsVideo;
    c.maximumCallGroups = maximumCallGroups;
    c.maximumCallsPerCallGroup = maximumCallsPerCallGroup < 3 ? 2 : maximumCallsPerCallGroup;
    if (cxProvider) {
        // A call under way keeps the configuration it started with.
        for (const std::shared_ptr<CxCall>& call : state.cxCalls)
            if (!call->released) return;
        cxProvider->setConfiguration(c);
        return;
    }
    CreateProvider(c);
}

CxProviderConfiguration PhoneIosDelegate::ProviderConfiguration(const char* ringtone)
{
    CxProviderConfiguration c;
    c.localizedName = "hublio";
    c.ringtoneSound = ringtone ? tone_path_from_ident(ringtone, false) : "silent_ringtone.mp3";
    c.iconTemplateImageData = BundleResource("CallKitIconTemplate", "png");
    c.supportedHandleTypes = {cxHandleTypeGeneric, cxHandleTypePhoneNumber, cxHandleTypeEmailAddress};
    return c;
}

void PhoneIosDelegate::CreateProvider(const CxProviderConfiguration& c)
{
    cxProvider = PlatformCxProviderCreate(c);
    if (cxProvider) cxProvider->setDelegate(this);
    cxCallController = PlatformCxCallControllerCreate();
}

void PhoneIosDelegate::formsCxReportNewIncomingCall(const char* callRef, const char* number, const char* name,
                                                    const char* transfer, const char* called, int flags)
{
    std::optional<ShellUuid> u = UUIDWithString(callRef);
    if (!u) {
        ios_printf("cxReportNewIncomingCall with no call reference");
        return;
    }
    obsoleteCxCalls();
    auto reused = std::find_if(state.cxCalls.begin(), state.cxCalls.end(),
                               [&](const std::shared_ptr<CxCall>& c) { return c->released && c->conf_id == u; });
    if (reused != state.cxCalls.end()) state.cxCalls.erase(reused);
    std::shared_ptr<CxCall> call = FindCxCallByRef(callRef);
    if (!call) {
        call = FirstUnknownCxCall();
        if (call) {
            call->conf_id = u;
            call->number = ShellTextFromUtf8(number);
        }
    }
    if (call) {
        call->claimed = true;
        formsCxReportCallUpdated(callRef, number, name, transfer, called, flags);
        if (call->accept) Event(eventCxAnswerCall, {IosArg::Text(callRef)});
        if (call->reject) Event(eventCxEndCall, {IosArg::Text(callRef), IosArg::Int(0)});
        return;
    }
    state.cxCalls.push_back(std::make_shared<CxCall>(*u, u, ShellTextFromUtf8(number), true, true));
    if (!PlatformCxProviderClassExists()) {
        Event(eventCxUnavailable, {IosArg::Text(callRef)});
        return;
    }
    if (!cxProvider) return;
    std::string ref = callRef;
    std::weak_ptr<char> alive = life.Weak();
    cxProvider->reportNewIncomingCall(*u, CallUpdate(number, name, flags), [this, alive, ref](const std::optional<CxError>& e) {
        if (!e || alive.expired()) return;
        if (std::shared_ptr<CxCall> c = FindCxCallByRef(ref.c_str())) c->released_now();
        trc(ShellFormat("cxReportNewIncomingCall failed %s", ErrorText(*e).c_str()).c_str());
        Event(eventCxEndCall, {IosArg::Text(ref.c_str()), IosArg::Int(formsCxCallErrorMap(*e))});
    });
}

void PhoneIosDelegate::formsCxReportOutgoingCallConnecting(const char* callRef)
{
    std::optional<ShellUuid> u = UUIDWithString(callRef);
    if (u && cxProvider) cxProvider->reportOutgoingCallStartedConnecting(*u);
}

void PhoneIosDelegate::formsCxReportOutgoingCallConnected(const char* callRef)
{
    std::optional<ShellUuid> u = UUIDWithString(callRef);
    if (u && cxProvider) cxProvider->reportOutgoingCallConnected(*u);
}

void PhoneIosDelegate::formsCxReportCallUpdated(const char* callRef, const char* number, const char* name,
                                                const char* transfer, const char* called, int flags)
{
    std::shared_ptr<CxCall> call = FindCxCallByRef(callRef);
    if (call && cxProvider) cxProvider->reportCallUpdated(call->uuid, CallUpdate(number, name, flags));
}

void PhoneIosDelegate::formsCxReportCallEnded(const char* callRef, int reason)
{
    if (reason < cxEndedReasonRemoteEnded || reason > cxEndedReasonDeclinedElsewhere) reason = cxEndedReasonRemoteEnded;
    std::optional<ShellUuid> u = UUIDWithString(callRef);
    if (!u) return;
    std::shared_ptr<CxCall> call = FindCxCallByRef(callRef);
    if (!call) {
        call = FirstUnknownCxCall();
        if (!call) return;
        call->conf_id = u;
        call->claimed = true;
    }
    double age = -SecondsSince(call->create_time);
    call->released_now();
    if (age > -minimumCallSeconds) {
        CxUuid id = call->uuid;
        std::weak_ptr<char> alive = life.Weak();
        app->PerformAfterDelay((unsigned)((age + minimumCallSeconds) * 1000), [this, alive, id, reason] {
            if (!alive.expired()) ReportCallEndedDelayed(id, reason);
        });
        return;
    }
    trc(ShellFormat("cxReportCallEnded %s %s", stringWithUUID(call->uuid).c_str(), EndReasonName(reason)).c_str());
    audioSessionMayDeactivate();
    if (cxProvider) cxProvider->reportCallEnded(call->uuid, reason);
}

// formsCxReportCallEndedRemoteEnded: and its three siblings.
void PhoneIosDelegate::ReportCallEndedDelayed(const CxUuid& uuid, int reason)
{
    trc(ShellFormat("cxReportCallEnded delayed %s %s", stringWithUUID(uuid).c_str(), EndReasonName(reason)).c_str());
    audioSessionMayDeactivate();
    if (cxProvider) cxProvider->reportCallEnded(uuid, reason);
}

void PhoneIosDelegate::obsoleteCxCalls()
{
    for (;;) {
        auto oldest = state.cxCalls.end();
        int released = 0;
        for (auto it = state.cxCalls.begin(); it != state.cxCalls.end(); ++it) {
            if (!(*it)->released) continue;
            released++;
            if (oldest == state.cxCalls.end() || *(*it)->release_time < *(*oldest)->release_time) oldest = it;
        }
        if (released < 3 || SecondsSince((*oldest)->release_time) <= releasedKeepSeconds) return;
        state.cxCalls.erase(oldest);
    }
}

int PhoneIosDelegate::formsCxCallErrorMap(const CxError& error)
{
    if (error.domain.empty() && error.code >= 1 && error.code <= 4) return error.code + 1;
    return 1;
}

std::string PhoneIosDelegate::ErrorText(const CxError& error)
{
    return ShellFormat("Error Domain=%s Code=%d", error.domain.c_str(), error.code);
}

void PhoneIosDelegate::UnclaimedIncomingCallCheck()
{
    bool unclaimed = false;
    for (const std::shared_ptr<CxCall>& c : state.cxCalls)
        if (!c->claimed && !c->released) unclaimed = true;
    if (unclaimed) ScheduleClearUnclaimedCalls(2000);
    for (const std::shared_ptr<CxCall>& c : state.cxCalls) {
        if (c->claimed || c->check_incoming_call || c->released || !c->conf_id) continue;
        c->check_incoming_call = true;
        Event(eventCxCheckIncomingCall, {IosArg::Text(CxRef(*c).c_str())});
    }
}

void PhoneIosDelegate::ScheduleClearUnclaimedCalls(unsigned ms)
{
    if (clearUnclaimedRunnable) app->CancelPerform(clearUnclaimedRunnable);
    std::weak_ptr<char> alive = life.Weak();
    clearUnclaimedRunnable = app->PerformAfterDelay(ms, [this, alive] {
        if (alive.expired()) return;
        clearUnclaimedRunnable = 0;
        clear_unclaimed_calls_runnable();
    });
}

void PhoneIosDelegate::clear_unclaimed_calls_runnable()
{
    for (const std::shared_ptr<CxCall>& c : state.cxCalls) {
        if (c->claimed || c->released) continue;
        trc(ShellFormat("Clear unclaimed call cxReportCallEnded %s", stringWithUUID(c->uuid).c_str()).c_str());
        c->released_now();
        audioSessionMayDeactivate();
        if (cxProvider) cxProvider->reportCallEnded(c->uuid, cxEndedReasonAnsweredElsewhere);
    }
}
