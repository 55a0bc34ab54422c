#pragma once
// The call audio device's entry points for the application shell, on the core thread. Each acts
// on the device of the process and does nothing when there is none.

// The audio session changed: the devices and units are chosen again.
void ios_dsp_update();
// The device list is read again and reported to the audio user.
void ios_dsp_audio_devices_updated();
// A changed headset-plugged state queries the devices again.
void ios_dsp_headset_plugged(bool plugged);
// The hook key of the first headset of the list goes to the audio user.
void ios_dsp_headset_hook();
// The earpiece's proximity changes the audio route.
void ios_dsp_earpiece_proximity(bool near);
// Nothing to do on this platform.
void ios_dsp_audio_focus_loss(bool lost);
