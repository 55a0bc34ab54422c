#pragma once
// The call provider's audio session as the call audio device sees it. Main thread.

// Before a call-provider start or answer: the provider manages the session from now on.
void configureAudioSession();
// The provider activated or deactivated the call's audio session.
void ios_dsp_audio_session_activated(bool active);
// No call holds the session any more: the device lets it go (waits up to 100 ms for that).
void audioSessionWillDeactivate();
