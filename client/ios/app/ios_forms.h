#pragma once
// The forms bridge (object id 0 on the core-to-UI ring): its methods read each operation's
// arguments from the ring and call the delegate; its event methods and callables send the UI's
// events to the core through the event ring. Main thread only.
#include <string>
#include <vector>

#include "client/ios/ios_async/async_queue.h"
#include "client/ios/shell/shell_callable.h"
#include "sdk/common/base/types.h"

class IosEvent;
class IOSFormsDelegate;

class IOSForms {
public:
    // id is ignored: the delegate maps object id 0 to this bridge.
    IOSForms(int id, IosEvent* ios_event);

    // The method of a "name:" selector of the operation table, null for none.
    static IosAsyncMethod Resolve(const char* selector);

    // Not owned; calls go nowhere while it is null.
    IOSFormsDelegate* formsDelegate = nullptr;
    IosEvent* ios_event;
    std::vector<std::string> localized_texts;
    int change_localized_texts_index = 0;
    // "aps-environment" of the application's entitlements is "development".
    bool pushDevelopment = false;

    std::string LocalizedText(size_t index) const;

    void event_headset_plugged_(bool plugged);
    void event_headset_hook_();
    void event_dial_number_(const char* number, const char* name, int videoMode);
    void event_dial_sip_(const char* address, const char* name, int videoMode);
    void event_start_chat_(const char* text);
    void event_transfer_to_number_(const char* text);
    void event_pbx_velmora_data_mobility_(const char* text);
    void event_pause_subscriptions_(bool pause);
    // Either may be null.
    void event_push_token_(const std::vector<byte>* token, const std::vector<byte>* tokenVoip);
    void trc_(const char* text);
    void event_phonelist_import_(int value);

    // The push-token text (at most 511 characters; a token that does not fit is left out whole).
    static std::string PushTokenText(const std::vector<byte>* token, const std::vector<byte>* tokenVoip,
                                     bool development);

private:
    ShellLifeToken life;

public:
    ShellCallable<std::string(size_t)> localized_texts_get{life, this, &IOSForms::LocalizedText};
    ShellCallable<void(bool)> event_headset_plugged{life, this, &IOSForms::event_headset_plugged_};
    ShellCallable<void()> event_headset_hook{life, this, &IOSForms::event_headset_hook_};
    ShellCallable<void(const char*, const char*, int)> event_dial_number{life, this, &IOSForms::event_dial_number_};
    ShellCallable<void(const char*, const char*, int)> event_dial_sip{life, this, &IOSForms::event_dial_sip_};
    ShellCallable<void(const char*)> event_start_chat{life, this, &IOSForms::event_start_chat_};
    ShellCallable<void(const char*)> event_transfer_to_number{life, this, &IOSForms::event_transfer_to_number_};
    ShellCallable<void(const char*)> event_pbx_velmora_data_mobility{life, this,
                                                                     &IOSForms::event_pbx_velmora_data_mobility_};
    ShellCallable<void(bool)> event_pause_subscriptions{life, this, &IOSForms::event_pause_subscriptions_};
    ShellCallable<void(const std::vector<byte>*, const std::vector<byte>*)> event_push_token{
        life, this, &IOSForms::event_push_token_};
    ShellCallable<void(const char*)> trc{life, this, &IOSForms::trc_};
    ShellCallable<void(int)> event_phonelist_import{life, this, &IOSForms::event_phonelist_import_};

private:
    void Command(const char* key, const char* value);
};
