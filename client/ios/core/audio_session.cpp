#include "client/ios/core/audio_session.h"

#include <chrono>
#include <thread>

#include "audio/coreaudio/ios_dsp.h"
#include "client/ios/ios_async/main_requests.h"
#include "platform/app_bridge/ios_bridge.h"
#include "platform/tone_playback/tone_playback.h"

void configureAudioSession()
{
    ios_dsp::SetExternallyManaged(true);
    ios_printf("%s configureAudioSession %i %i", "AUDIO", 160, 16000);
}

void ios_dsp_audio_session_activated(bool active)
{
    ios_set_audio_session_activated(active);
    if (active == ios_dsp::Activated()) return;
    if (active) {
        ios_dsp::SetExternallyManaged(true);
        ios_dsp::SetActivated(true);
        MainPostAudioSessionChange();
        return;
    }
    audioSessionWillDeactivate();
    ios_dsp::SetExternallyManaged(false);
}

void audioSessionWillDeactivate()
{
    ios_dsp::SetActivated(false);
    ios_printf("%s audioSessionWillDeactivate", "AUDIO");
    MainPostAudioSessionChange();
    for (int i = 0; i < 20 && ios_dsp::SessionHeld(); i++) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}
