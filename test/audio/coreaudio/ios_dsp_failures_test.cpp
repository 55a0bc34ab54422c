#include <gtest/gtest.h>

#include "test/audio/coreaudio/ios_dsp_fixture.h"

namespace {

// Every CoreAudio status the device checks, forced onto its call, is logged with the device's
// text, and the device goes on (and is closed cleanly) afterwards.
class IosDspFailures : public IosDspTest {};

enum class Scenario {
    Hal,     // start the USB headset at 48 kHz: two HAL units and both converters
    Voice,   // start a microphone and speakers that are not the defaults: voice processing
    Switch,  // start the headset, then the pair: stop, uninitialize and dispose the HAL units
    Tick,    // start the headset, one I/O cycle, one frame-clock tick
    Pause,   // start the headset, pause and restart it
};

struct Failure {
    Scenario scenario;
    const char* function;
    UInt32 selector;
    unsigned skip;
    const char* logged;
};

const Failure failures[] = {
    {Scenario::Hal, "AudioObjectGetPropertyData", kAudioHardwarePropertyDefaultInputDevice, 0, "couldn't get default input device"},
    {Scenario::Hal, "AudioObjectGetPropertyData", kAudioHardwarePropertyDefaultOutputDevice, 0, "couldn't get default output device"},
    {Scenario::Hal, "AudioComponentInstanceNew", 0, 0, "couldn't create audio unit"},
    {Scenario::Hal, "AudioComponentInstanceNew", 0, 1, "couldn't create record audio unit"},
    {Scenario::Hal, "AudioUnitSetProperty", kAudioOutputUnitProperty_EnableIO, 0, "couldn't enable audio unit input"},
    {Scenario::Hal, "AudioUnitSetProperty", kAudioOutputUnitProperty_EnableIO, 1, "couldn't disable record audio unit output"},
    {Scenario::Hal, "AudioUnitSetProperty", kAudioOutputUnitProperty_EnableIO, 2, "couldn't enable audio unit output"},
    {Scenario::Hal, "AudioUnitSetProperty", kAudioOutputUnitProperty_CurrentDevice, 0, "couldn't set input device"},
    {Scenario::Hal, "AudioUnitSetProperty", kAudioOutputUnitProperty_CurrentDevice, 1, "couldn't set output device"},
    {Scenario::Hal, "AudioObjectGetPropertyData", kAudioDevicePropertyNominalSampleRate, 0, "couldn't get input sample rate"},
    {Scenario::Hal, "AudioObjectGetPropertyData", kAudioDevicePropertyNominalSampleRate, 1, "couldn't get output sample rate"},
    {Scenario::Hal, "AudioUnitSetProperty", kAudioUnitProperty_StreamFormat, 0, "couldn't configure audio unit output"},
    {Scenario::Hal, "AudioUnitSetProperty", kAudioUnitProperty_StreamFormat, 2, "couldn't configure audio unit input"},
    {Scenario::Hal, "AudioConverterNew", 0, 0, "couldn't create output audio converter"},
    {Scenario::Hal, "AudioConverterNew", 0, 1, "couldn't create input audio converter"},
    {Scenario::Hal, "AudioUnitSetProperty", kAudioOutputUnitProperty_SetInputCallback, 0, "couldn't set input callback on audio unit"},
    {Scenario::Hal, "AudioUnitSetProperty", kAudioUnitProperty_SetRenderCallback, 0, "couldn't set callback on audio unit"},
    {Scenario::Hal, "AudioUnitInitialize", 0, 0, "couldn't initialize audio unit"},
    {Scenario::Hal, "AudioUnitInitialize", 0, 1, "couldn't initialize record audio unit"},
    {Scenario::Hal, "AudioOutputUnitStart", 0, 0, "couldn't start audio unit"},
    {Scenario::Hal, "AudioOutputUnitStart", 0, 1, "couldn't start record audio unit"},
    {Scenario::Hal, "AudioOutputUnitStop", 0, 0, "couldn't cycle audio unit"},
    {Scenario::Hal, "AudioOutputUnitStop", 0, 1, "couldn't cycle record audio unit"},
    {Scenario::Hal, "AudioOutputUnitStart", 0, 2, "couldn't recycle audio unit"},
    {Scenario::Hal, "AudioOutputUnitStart", 0, 3, "couldn't recycle record audio unit"},
    {Scenario::Voice, "AudioObjectSetPropertyData", kAudioHardwarePropertyDefaultInputDevice, 0, "couldn't set default input device"},
    {Scenario::Voice, "AudioObjectSetPropertyData", kAudioHardwarePropertyDefaultOutputDevice, 0, "couldn't set default output device"},
    {Scenario::Voice, "AudioUnitSetProperty", kAudioUnitProperty_StreamFormat, 1, "couldn't configure audio unit input"},
    {Scenario::Voice, "AudioUnitSetProperty", kAudioUnitProperty_MaximumFramesPerSlice, 0, "couldn't set slice on audio unit input"},
    {Scenario::Voice, "AudioUnitGetProperty", kAudioUnitProperty_MaximumFramesPerSlice, 0, "couldn't get slice on audio unit input"},
    {Scenario::Switch, "AudioOutputUnitStop", 0, 0, "couldn't stop audio unit"},
    {Scenario::Switch, "AudioOutputUnitStop", 0, 1, "couldn't stop record audio unit"},
    {Scenario::Switch, "AudioUnitUninitialize", 0, 0, "couldn't uninitialize audio unit"},
    {Scenario::Switch, "AudioUnitUninitialize", 0, 1, "couldn't uninitialize record audio unit"},
    {Scenario::Switch, "AudioComponentInstanceDispose", 0, 0, "couldn't dispose audio unit"},
    {Scenario::Switch, "AudioComponentInstanceDispose", 0, 1, "couldn't dispose record audio unit"},
    {Scenario::Switch, "AudioConverterDispose", 0, 0, "couldn't dispose input audio converter"},
    {Scenario::Switch, "AudioConverterDispose", 0, 1, "couldn't dispose output audio converter"},
    {Scenario::Tick, "AudioUnitRender", 0, 0, "couldn't record audio"},
    {Scenario::Tick, "AudioConverterFillComplexBuffer", 0, 0, "couldn't convert output audio"},
    {Scenario::Tick, "AudioConverterFillComplexBuffer", 0, 1, "couldn't convert input audio"},
    {Scenario::Pause, "AudioOutputUnitStop", 0, 0, "couldn't pause audio unit"},
    {Scenario::Pause, "AudioOutputUnitStop", 0, 1, "couldn't pause record audio unit"},
    {Scenario::Pause, "AudioOutputUnitStart", 0, 0, "couldn't restart audio unit"},
    {Scenario::Pause, "AudioOutputUnitStart", 0, 1, "couldn't restart record audio unit"},
};

TEST_F(IosDspFailures, EveryStatusIsLoggedAndTheDeviceGoesOn)
{
    const char* hal = "usb-headset\nusb-headset";
    for (const Failure& f : failures) {
        CoreAudioSimReset();
        CoreAudioSimAddDevice(Microphone("Mic", "mic"));
        CoreAudioSimAddDevice(Speaker("Spk", "spk"));
        CoreAudioSimSetDefaultInput(CoreAudioSimAddDevice(Microphone("Mic", "mic")));
        AudioObjectID usb = CoreAudioSimAddDevice(UsbHeadset("USB Headset", "usb-headset", 48000));
        CoreAudioSimAddDevice(Microphone("Desk Mic", "mic2"));
        CoreAudioSimAddDevice(Speaker("Desk Spk", "spk2"));
        Create();
        auto fail = [&] { CoreAudioSimFail(f.function, f.selector, -1234, f.skip); };
        switch (f.scenario) {
        case Scenario::Hal: fail(), Start(hal); break;
        case Scenario::Voice: fail(), Start("mic2\nspk2"); break;
        case Scenario::Switch: Start(hal), fail(), Start("mic2\nspk2"); break;
        case Scenario::Tick:
            Start(hal);
            CoreAudioSimFeedMicrophone(usb, std::vector<float>(960, 0.1f));
            fail();
            CoreAudioSimPump(20);
            Pass(1);
            break;
        case Scenario::Pause: Start(hal), fail(), dsp->Pause(), dsp->Restart(); break;
        }
        EXPECT_GE(Logged(std::string("AUDIO ") + f.logged + " "), 1) << f.logged;
        EXPECT_GE(Logged("-1234"), 1) << f.logged;
        CoreAudioSimClearFailures();
        CloseDsp();
        CoreAudioSimDropUnits();  // what a failed disposal left behind
        logFrom = PlatformLogNextId();
    }
}

}  // namespace
