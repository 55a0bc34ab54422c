#include <cstdlib>
#include <cstring>

#include "audio/audioio/audio_io_service.h"
#include "sdk/common/log/debug.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/text/str_dup.h"

IAudioIo* IAudioIo::Create(IoMux* mux, IAudioPhone* phone, int frameSamples8k, MediaIoSettings* settings)
{
    return new AudioIo(mux, phone, frameSamples8k, settings);
}

AudioDeviceItem::AudioDeviceItem(const char* id, const char* name, int type, unsigned capabilities, bool remote)
    : id(str_dup(id)), name(str_dup(name)), type(type), capabilities(capabilities), remote(remote)
{
}

AudioDeviceItem::~AudioDeviceItem()
{
    free(id);
    free(name);
}

AudioIo::AudioIo(IoMux* mux, IAudioPhone* phone, int frameSamples8k, MediaIoSettings* settings)
    : mux(mux), phone(phone), frameSamples8k(static_cast<unsigned>(frameSamples8k)), settings(settings),
      slots(new AudioChannelSlot[16]()), state(audioIoStates, AudioIoState::Open, {"AudioIo", this, nullptr, 0}),
      posts(mux, this, {"AudioIo", this, nullptr, 0}), loopBuffer{}, outgoing{}, mixed{}
{
    ReadSelections();
    if (phone) phone->SetUser(this);
}

AudioIo::~AudioIo()
{
    Debug::Instance()->Printf("AudioIo(%p)::~AudioIo", static_cast<void*>(this));
    free(currentDevice);
    free(currentApp);
    delete[] slots;
    while (items.first) delete items.first;
    ClearSelectedDevices(selections);
    while (hookUsers.first) delete hookUsers.first;
    ClearDeviceIoUsers(deviceUsers);
}

void AudioIo::Initialize(UAudioIo* u, UDeviceIo* du)
{
    user = u;
    deviceUser = du;
}

UDeviceIoHelper* AudioIo::AddDeviceIoUser(UDeviceIo* u)
{
    return ::AddDeviceIoUser(deviceUsers, u);
}

void AudioIo::RemoveDeviceIoUser(UDeviceIo* u)
{
    ::RemoveDeviceIoUser(deviceUsers, u);
    // The close waited for the last user: it completes from a later pass.
    if (state.Is(AudioIoState::Closing)) posts.Request();
}

UHookDeviceHelper* AudioIo::AddHookDeviceUser(UHookDevice* u)
{
    for (UHookDeviceHelper* h = hookUsers.first; h; h = h->next)
        if (h->user == u) return h;
    UHookDeviceHelper* h = new UHookDeviceHelper(u);
    hookUsers.push_back(h);
    return h;
}

void AudioIo::RemoveHookDeviceUser(UHookDevice* u)
{
    for (UHookDeviceHelper* h = hookUsers.first; h; h = h->next) {
        if (h->user == u) {
            delete h;
            return;
        }
    }
}

void AudioIo::HookKeyReceived(const char* deviceId, u8 key)
{
    for (UHookDeviceHelper* h = hookUsers.first; h; h = h->next) h->user->HookKeyReceived(this, deviceId, key);
}

void AudioIo::HookDeviceMsg(const char* deviceId, const char* msg)
{
    for (UHookDeviceHelper* h = hookUsers.first; h; h = h->next) h->user->HookDeviceMsg(this, deviceId, msg);
}

void AudioIo::StartMonitoring(const char* deviceId, int mode)
{
    if (phone) phone->StartMonitoring(deviceId, mode);
}

void AudioIo::StopMonitoring(const char* deviceId)
{
    if (phone) phone->StopMonitoring(deviceId);
}

void AudioIo::SendHookKey(const char* deviceId, u8 key, u8 callId, const char* number, const char* name)
{
    if (phone && deviceId) phone->SendHookKey(deviceId, key, callId, number, name);
}

void AudioIo::AcquireHookDevice(const char* deviceId)
{
    Debug::Instance()->Printf("AudioIo(%p)::AcquireHookDevice %s audioPhone %p", static_cast<void*>(this),
                              deviceId ? deviceId : "", static_cast<void*>(phone));
    if (phone) phone->Reserved();
}

void AudioIo::Mute(bool microphone, bool speaker)
{
    micMute = microphone;
    speakerMute = speaker;
    if (phone) phone->Mute(microphone);
}

void AudioIo::StartHookDevice(const char* deviceId)
{
    if (!deviceId) return;
    // Only the last selection and item of that device keep the hook flag.
    SelectedDeviceIo* selection = nullptr;
    for (SelectedDeviceIo* s = selections.first; s; s = s->next) {
        if (s->device && strcmp(s->device, deviceId) == 0) {
            if (selection) selection->hook = 0;
            selection = s;
            s->hook = 1;
        }
    }
    AudioDeviceItem* item = nullptr;
    for (AudioDeviceItem* i = items.first; i; i = i->next) {
        if (strcmp(i->id, deviceId) == 0) {
            if (item) item->hookStarted = 0;
            item = i;
            i->hookStarted = 1;
        }
    }
    Debug::Instance()->Printf("AudioIo(%p)::StartHookDevice deviceId=%s dev=%p,%p remote=%d,%d hook=%d",
                              static_cast<void*>(this), deviceId, static_cast<void*>(selection),
                              static_cast<void*>(item), selection ? selection->remote : 0, item ? item->remote : 0,
                              selection ? selection->hook : 0);
    if ((selection && selection->remote) || (item && item->remote)) return;  // the peer drives its hooks
    if (phone) phone->StartHookDevice(deviceId);
}

void AudioIo::StopHookDevice(const char* deviceId)
{
    if (!deviceId) return;
    SelectedDeviceIo* selection = FindSelection(deviceId);
    AudioDeviceItem* item = FindItem(deviceId);
    for (SelectedDeviceIo* s = selections.first; s; s = s->next)
        if (s->device && strcmp(s->device, deviceId) == 0) s->hook = 0;
    for (AudioDeviceItem* i = items.first; i; i = i->next)
        if (strcmp(i->id, deviceId) == 0) i->hookStarted = 0;
    Debug::Instance()->Printf("AudioIo(%p)::StopHookDevice deviceId=%s dev=%p,%p remote=%d,%d",
                              static_cast<void*>(this), deviceId, static_cast<void*>(selection),
                              static_cast<void*>(item), selection ? selection->remote : 0, item ? item->remote : 0);
    if ((selection && selection->remote) || (item && item->remote)) return;
    if (phone) phone->StopHookDevice(deviceId);
}

void AudioIo::Close(UAudioIo* closer)
{
    Debug::Instance()->Printf("AudioIo(%p)::Close audioPhone=%p used_channels=%u", static_cast<void*>(this),
                              static_cast<void*>(phone), slotsUsed);
    // A close under way or done is not started again.
    if (!state.In(AudioIoState::Open, AudioIoState::ChannelsLeft)) return;
    if (!user) user = closer;
    for (unsigned i = 0; i < slotsUsed; i++) {
        if (slots[i].channel) {
            Debug::Instance()->Printf("AudioIo(%p)::Close channels still active ch=%u ch->p=%p attached=%d "
                                      "initialized=%d opened=%d",
                                      static_cast<void*>(this), i, static_cast<void*>(slots[i].channel),
                                      slots[i].active, slots[i].initialized, slots[i].opened);
            MoveTo(AudioIoState::ChannelsLeft);
            return;  // the last ChannelDestroyed closes again
        }
    }
    WriteSelections();
    if (phone) {
        MoveTo(AudioIoState::PhoneClosing);
        phone->Close();
        return;
    }
    MoveTo(AudioIoState::Closing);
    posts.Post(postedClose);
    posts.Request();
}

void AudioIo::CloseAudioPhoneComplete()
{
    Debug::Instance()->Printf("AudioIo(%p)::CloseAudioPhoneComplete execCnt=%d", static_cast<void*>(this),
                              static_cast<int>(posts.Pending()));
    phone = nullptr;
    MoveTo(AudioIoState::Closing);
    posts.Post(postedClose);
    posts.Request();
}

void AudioIo::PostedCall(unsigned call)
{
    if (call == postedClose)
        Debug::Instance()->Printf("AudioIo(%p)::IoExec execCnt=%d shutDown=%d remoteUsers=%d", static_cast<void*>(this),
                                  static_cast<int>(posts.Pending()), ShutDown() ? 1 : 0, deviceUsers.first ? 1 : 0);
    else UpdateDsp(nullptr);
}

// Once nothing is pending and the device-event users have left. Instead of re-posting itself on
// every loop pass while users are registered, the wait is re-checked when a user leaves
// (RemoveDeviceIoUser).
void AudioIo::FinalClose()
{
    MoveTo(AudioIoState::Closed);
    UAudioIo* closer = user;
    user = nullptr;
    if (closer) closer->CloseAudioIoComplete();
}

void AudioIo::MoveTo(AudioIoState to, const char* caller)
{
    if (!state.Is(to))
        Debug::Instance()->Printf("AudioIo(%p)::%s state %s -> %s", static_cast<void*>(this), caller, state.Name(),
                                  audioIoStates.Name(to));
    state.Move(to, caller);
}
