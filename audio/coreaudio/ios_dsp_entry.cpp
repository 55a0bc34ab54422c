#include "audio/coreaudio/ios_dsp_entry.h"

#include "audio/coreaudio/ios_dsp.h"

void ios_dsp_update()
{
    if (ios_dsp* dsp = ios_dsp::Instance()) dsp->update_dsp(false);
}

void ios_dsp_audio_devices_updated()
{
    if (ios_dsp* dsp = ios_dsp::Instance()) dsp->ShellKey("DSP/AUDIO-DEVICES-UPDATED", "");
}

void ios_dsp_headset_plugged(bool plugged)
{
    if (ios_dsp* dsp = ios_dsp::Instance()) dsp->ShellKey("DSP/HEADSET-PLUGGED", plugged ? "1" : "0");
}

void ios_dsp_headset_hook()
{
    if (ios_dsp* dsp = ios_dsp::Instance()) dsp->ShellKey("DSP/HEADSET-HOOK", "");
}

void ios_dsp_earpiece_proximity(bool near)
{
    if (ios_dsp* dsp = ios_dsp::Instance()) dsp->ShellKey("DSP/EARPIECE-PROXIMITY", near ? "1" : "0");
}

void ios_dsp_audio_focus_loss(bool lost) {}
