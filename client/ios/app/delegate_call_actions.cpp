// The call provider's actions (the user answered, ended, held, muted a call) reported to the
// core, the core's requests to the call controller, and the audio route of a call.
#include "client/ios/app/phone_ios_delegate.h"
#include "client/ios/core/audio_session.h"
#include "client/ios/core/ios_tables.h"
#include "client/ios/shell/cx_uuid.h"
#include "platform/app_bridge/ios_bridge.h"

namespace {

const char* Text(const char* t)
{
    return t ? t : "";
}

}  // namespace

void PhoneIosDelegate::performStartCallAction(ICxProvider*, const CxAction& action)
{
    configureAudioSession();
    Event(eventCxStartCall, {IosArg::Text(stringWithUUID(action.callUUID).c_str()),
                             IosArg::Text(action.handle.value.c_str()), IosArg::Text(action.contactIdentifier.c_str()),
                             IosArg::Flag(action.video)});
    action.fulfill();
    for (size_t i = 0; i < state.cxCalls.size(); i++) {
        if (state.cxCalls[i]->released) continue;
        if (i + 1 < state.cxCalls.size())
            formsCxRequestSetGroupCall(stringWithUUID(action.callUUID).c_str(),
                                       stringWithUUID(state.cxCalls[i]->uuid).c_str());
        break;
    }
}

void PhoneIosDelegate::performAnswerCallAction(ICxProvider*, const CxAction& action)
{
    std::shared_ptr<CxCall> call = FindCxCallById(action.callUUID);
    if (call && !call->released) {
        if (call->claimed) {
            if (!call->accept) configureAudioSession();
            Event(eventCxAnswerCall, {IosArg::Text(CxRef(*call).c_str())});
        }
        else if (!call->accept) {
            configureAudioSession();
            call->accept = true;
        }
    }
    action.fulfill();
}

void PhoneIosDelegate::performEndCallAction(ICxProvider*, const CxAction& action)
{
    std::shared_ptr<CxCall> call = FindCxCallById(action.callUUID);
    if (call && call->claimed) {
        call->released_now();
        audioSessionMayDeactivate();
        Event(eventCxEndCall, {IosArg::Text(CxRef(*call).c_str()), IosArg::Int(0)});
    }
    else if (call) call->reject = true;
    action.fulfill();
}

void PhoneIosDelegate::performSetHeldCallAction(ICxProvider*, const CxAction& action)
{
    std::shared_ptr<CxCall> call = FindCxCallById(action.callUUID);
    if (call && call->held != action.onHold) {
        call->held = action.onHold;
        Event(eventCxSetHeld, {IosArg::Text(CxRef(*call).c_str()), IosArg::Flag(call->held)});
    }
    action.fulfill();
}

void PhoneIosDelegate::performSetMutedCallAction(ICxProvider*, const CxAction& action)
{
    std::shared_ptr<CxCall> call = FindCxCallById(action.callUUID);
    if (call && call->muted != action.muted) {
        call->muted = action.muted;
        Event(eventCxSetMuted, {IosArg::Text(CxRef(*call).c_str()), IosArg::Flag(call->muted)});
    }
    action.fulfill();
}

void PhoneIosDelegate::performSetGroupCallAction(ICxProvider*, const CxAction& action)
{
    action.fulfill();
}

void PhoneIosDelegate::performPlayDTMFCallAction(ICxProvider*, const CxAction& action)
{
    std::shared_ptr<CxCall> call = FindCxCallById(action.callUUID);
    if (call) Event(eventCxPlayDtmf, {IosArg::Text(CxRef(*call).c_str()), IosArg::Text(action.digits.c_str())});
    action.fulfill();
}

void PhoneIosDelegate::didActivateAudioSession(ICxProvider*)
{
    ios_printf("cxDidActivateAudioSession");
    ios_dsp_audio_session_activated(true);
}

void PhoneIosDelegate::didDeactivateAudioSession(ICxProvider*)
{
    ios_printf("cxDidDeactivateAudioSession");
    ios_dsp_audio_session_activated(false);
}

void PhoneIosDelegate::RequestTransaction(const CxAction& action, const char* failure, const std::string& ref,
                                          u32 errorEvent, std::function<void()> done)
{
    if (!cxCallController) return;
    CxTransaction transaction;
    transaction.addAction(action);
    std::string what = failure;
    std::weak_ptr<char> alive = life.Weak();
    cxCallController->requestTransaction(
        transaction, [this, alive, what, ref, errorEvent, done](const std::optional<CxError>& e) {
            if (alive.expired()) return;
            if (!e) {
                if (done) done();
                return;
            }
            trc(ShellFormat("%s failed %s", what.c_str(), ErrorText(*e).c_str()).c_str());
            if (errorEvent == eventCxEndCall && e->domain.empty() && e->code == 5) return;
            if (errorEvent)
                Event(errorEvent, {IosArg::Text(ref.c_str()), IosArg::Int(formsCxCallErrorMap(*e))});
        });
}

void PhoneIosDelegate::formsCxRequestStartCall(const char* callRef, const char* number, const char* name, bool video)
{
    if (!PlatformCxProviderClassExists()) {
        Event(eventCxStartCall,
              {IosArg::Text(callRef), IosArg::Text(number), IosArg::Text(name), IosArg::Flag(video)});
        return;
    }
    CxAction action;
    action.kind = CxActionKind::StartCall;
    action.handle = HandleOfNumber(Text(number));
    std::optional<ShellUuid> u = UUIDWithString(callRef);
    if (!u) {
        ios_printf("cxRequestStartCall with no call reference");
        return;
    }
    obsoleteCxCalls();
    action.callUUID = *u;
    action.contactIdentifier = Text(name);
    action.video = video;
    ShellText n = ShellTextFromUtf8(Text(number));
    RequestTransaction(action, "cxRequestStartCall", Text(callRef), eventCxEndCall, [this, u, n] {
        state.cxCalls.push_back(std::make_shared<CxCall>(*u, u, n, true, false));
    });
}

void PhoneIosDelegate::formsCxRequestEndCall(const char* callRef)
{
    std::shared_ptr<CxCall> call = FindCxCallByRef(callRef);
    if (!call) return;
    call->released_now();
    audioSessionMayDeactivate();
    CxAction action;
    action.kind = CxActionKind::EndCall;
    action.callUUID = call->uuid;
    RequestTransaction(action, "cxRequestEndCall", callRef, eventCallError, nullptr);
}

void PhoneIosDelegate::formsCxRequestSetHeldCall(const char* callRef, bool held)
{
    std::shared_ptr<CxCall> call = FindCxCallByRef(callRef);
    if (!call || call->held == held) return;
    call->held = held;
    CxAction action;
    action.kind = CxActionKind::SetHeldCall;
    action.callUUID = call->uuid;
    action.onHold = held;
    RequestTransaction(action, "cxRequestSetHeldCall", callRef, eventCallError, nullptr);
}

void PhoneIosDelegate::formsCxRequestSetMutedCall(const char* callRef, bool muted)
{
    std::shared_ptr<CxCall> call = FindCxCallByRef(callRef);
    if (!call || call->muted == muted) return;
    call->muted = muted;
    CxAction action;
    action.kind = CxActionKind::SetMutedCall;
    action.callUUID = call->uuid;
    action.muted = muted;
    RequestTransaction(action, "cxRequestSetMutedCall", callRef, 0, nullptr);
}

void PhoneIosDelegate::formsCxRequestSetGroupCall(const char* callRef, const char* with)
{
    trc(ShellFormat("cxRequestSetGroupCall %s %s", Text(callRef), Text(with)).c_str());
    std::shared_ptr<CxCall> call = FindCxCallByRef(callRef);
    if (!call) return;
    CxAction action;
    action.kind = CxActionKind::SetGroupCall;
    action.callUUID = call->uuid;
    std::optional<ShellUuid> other = UUIDWithString(with);
    if (other) action.callUUIDToGroupWith = *other;
    RequestTransaction(action, "cxRequestSetGroupCall", callRef, eventCallError, nullptr);
}

void PhoneIosDelegate::formsCxRequestPlayDTMF(const char* callRef, const char* digits)
{
    std::shared_ptr<CxCall> call = FindCxCallByRef(callRef);
    if (!call) return;
    CxAction action;
    action.kind = CxActionKind::PlayDTMFCall;
    action.callUUID = call->uuid;
    action.digits = Text(digits);
    action.type = cxPlayDTMFSingleTone;
    RequestTransaction(action, "cxRequestPlayDTMFCall", callRef, eventCallError, nullptr);
}

void PhoneIosDelegate::setMicrophoneMute_()
{
    for (const std::shared_ptr<CxCall>& c : std::vector<std::shared_ptr<CxCall>>(state.cxCalls))
        if (!c->released) formsCxRequestSetMutedCall(stringWithUUID(c->conf_id).c_str(), true);
}

void PhoneIosDelegate::setMicrophoneUnmute_()
{
    for (const std::shared_ptr<CxCall>& c : std::vector<std::shared_ptr<CxCall>>(state.cxCalls))
        if (!c->released) formsCxRequestSetMutedCall(stringWithUUID(c->conf_id).c_str(), false);
}

void PhoneIosDelegate::performAudioRouteChanged_(const std::optional<CxUuid>& callUuid, const std::string& route)
{
    std::shared_ptr<CxCall> call;
    if (callUuid) call = FindCxCallById(*callUuid);
    else
        for (const std::shared_ptr<CxCall>& c : state.cxCalls)
            if (!c->released) {
                call = c;
                break;
            }
    bool loudspeaker = false, headset = false, report = true;
    if (route == "Handsfree") loudspeaker = true;
    else if (route == "Default" || route == "Handset")
        report = (state.speakerphoneEnabled && state.speakerphoneSwitched) || state.headsetEnabled;
    else headset = true;
    if (!call) return;
    if (report) {
        Event(eventCommand, {IosArg::Text("DSP/AUDIO-DEVICES-UPDATED"), IosArg::Text("")});
        Event(eventCxAudioRoute, {IosArg::Text(CxRef(*call).c_str()), IosArg::Text(route.c_str())});
    }
    state.speakerphoneEnabled = loudspeaker;
    state.headsetEnabled = headset;
}
