// Call presentation and the audio route as the call audio device reports them: the hook and
// route flags, the on-hook transitions logged to the core, and the audio focus.
#include "client/ios/app/phone_ios_delegate.h"
#include "platform/app_bridge/ios_bridge.h"

void PhoneIosDelegate::ClearHook(const char* text)
{
    state.hookstateOffhook = false;
    state.speakerphoneEnabled = false;
    state.microphoneMuted = false;
    trc(text);
    state.dtmfActive = false;
}

void PhoneIosDelegate::DisplayCheck()
{
    if (calls_to_display_()) return;
    if (messages_to_display_()) return;
    state.restrictedUse = false;
}

void PhoneIosDelegate::onCallPresentationStart_()
{
    if (state.hookstateOffhook) ClearHook("onCallPresentationStart: ONHOOK");
    state.speakerphoneSwitched = false;
    state.headsetSwitched = false;
    if (state.callPresentation) return;
    state.callPresentation = true;
    state.dtmfActive = false;
    checkNotifyCall();
    checkNotifyMessage();
    CallHook(hooks.startReachabilityTask);
}

void PhoneIosDelegate::onCallPresentationEnd_()
{
    state.lockedPresentation = false;
    if (!state.callPresentation) return;
    state.callPresentation = false;
    if (state.hookstateOffhook) {
        state.headsetSwitched = false;
        state.speakerphoneSwitched = false;
        ClearHook("onCallPresentationEnd: ONHOOK");
    }
    DisplayCheck();
    updateProximitySensor_();
}

void PhoneIosDelegate::onHandsetStart_()
{
    unhideApplication();
    state.callPresentation = false;
    state.lockedPresentation = false;
    state.hookstateOffhook = true;
    updateProximitySensor_();
}

void PhoneIosDelegate::onHandsetEnd_()
{
    if (state.hookstateOffhook && !state.headsetSwitched && !state.speakerphoneSwitched)
        ClearHook("onHandsetEnd: ONHOOK");
    DisplayCheck();
    updateProximitySensor_();
}

void PhoneIosDelegate::onSpeakerphoneStart_()
{
    unhideApplication();
    state.callPresentation = false;
    state.lockedPresentation = false;
    state.headsetSwitched = false;
    if (state.speakerphoneSwitched) return;
    state.hookstateOffhook = true;
    state.speakerphoneSwitched = true;
    updateProximitySensor_();
}

void PhoneIosDelegate::onSpeakerphoneEnd_()
{
    if (state.speakerphoneSwitched && state.hookstateOffhook) {
        state.speakerphoneSwitched = false;
        ClearHook("onSpeakerphoneEnd: ONHOOK");
    }
    DisplayCheck();
    updateProximitySensor_();
}

void PhoneIosDelegate::onHeadsetStart_()
{
    unhideApplication();
    state.callPresentation = false;
    state.lockedPresentation = false;
    state.speakerphoneSwitched = false;
    if (state.headsetSwitched) return;
    state.hookstateOffhook = true;
    state.headsetSwitched = true;
    updateProximitySensor_();
}

void PhoneIosDelegate::onHeadsetEnd_()
{
    if (!state.headsetSwitched || !state.hookstateOffhook) return;
    state.headsetSwitched = false;
    ClearHook("onHeadsetEnd: ONHOOK");
    DisplayCheck();
    updateProximitySensor_();
}

bool PhoneIosDelegate::calls_to_display_()
{
    return false;
}

bool PhoneIosDelegate::messages_to_display_()
{
    return false;
}

void PhoneIosDelegate::updateProximitySensor_()
{
    if (!state.hookstateOffhook && !state.callPresentation) checkNotifyObsolete();
}

void PhoneIosDelegate::audioFocusLoss_()
{
    if (state.audio_focus_loss) return;
    state.audio_focus_loss = true;
    Command("PHONE/AUDIO-FOCUS-LOSS", "1");
}

void PhoneIosDelegate::audioFocusGain_()
{
    if (!state.audio_focus_loss) return;
    state.audio_focus_loss = false;
    Command("PHONE/AUDIO-FOCUS-LOSS", "0");
}

bool PhoneIosDelegate::PerformPresentation(const std::string& method)
{
    static const struct {
        const char* name;
        void (PhoneIosDelegate::*call)();
    } methods[] = {
        {"onCallPresentationStart_:", &PhoneIosDelegate::onCallPresentationStart_},
        {"onCallPresentationEnd_:", &PhoneIosDelegate::onCallPresentationEnd_},
        {"onHandsetStart_:", &PhoneIosDelegate::onHandsetStart_},
        {"onHandsetEnd_:", &PhoneIosDelegate::onHandsetEnd_},
        {"onSpeakerphoneStart_:", &PhoneIosDelegate::onSpeakerphoneStart_},
        {"onSpeakerphoneEnd_:", &PhoneIosDelegate::onSpeakerphoneEnd_},
        {"onHeadsetStart_:", &PhoneIosDelegate::onHeadsetStart_},
        {"onHeadsetEnd_:", &PhoneIosDelegate::onHeadsetEnd_},
        {"onVideoStart_:", &PhoneIosDelegate::onVideoStart_},
        {"onVideoEnd_:", &PhoneIosDelegate::onVideoEnd_},
        {"onCommunicationStart_:", &PhoneIosDelegate::onCommunicationStart_},
        {"onCommunicationEnd_:", &PhoneIosDelegate::onCommunicationEnd_},
        {"audioFocusLoss_:", &PhoneIosDelegate::audioFocusLoss_},
        {"audioFocusGain_:", &PhoneIosDelegate::audioFocusGain_},
        {"setMicrophoneMute_:", &PhoneIosDelegate::setMicrophoneMute_},
        {"setMicrophoneUnmute_:", &PhoneIosDelegate::setMicrophoneUnmute_},
    };
    for (const auto& m : methods)
        if (method == m.name) {
            (this->*m.call)();
            return true;
        }
    return false;
}
