#include "platform/coreaudio/coreaudio_testing.h"

#include <algorithm>

#include "platform/coreaudio/coreaudio_sim.h"

void CoreAudioSimReset()
{
    SimHardware& hw = SimHardware::Get();
    CoreAudioSimSetClockMode(SimClockMode::Manual);
    std::lock_guard<std::mutex> g(hw.lock);
    hw.devices.clear();
    hw.defaultInput = 0;
    hw.defaultOutput = 0;
    hw.failures.clear();
    hw.calls.clear();
    hw.renderSizes.clear();
    hw.cycles = 0;
    hw.cycleSeconds = 0;
    hw.worstCycleSeconds = 0;
}

std::vector<AudioObjectID> CoreAudioSimAddDefaultDevices()
{
    std::vector<AudioObjectID> ids = {
        CoreAudioSimAddDevice({"USB Headset", "AppleUSBAudioEngine:Sim:USB Headset:1000:1", "USB Headset:0b0e:0300",
                               kAudioDeviceTransportTypeUSB, 1, 2, 48000}),
        CoreAudioSimAddDevice({"Built-in Microphone", "BuiltInMicrophoneDevice", "", kAudioDeviceTransportTypeBuiltIn, 1, 0,
                               48000}),
        CoreAudioSimAddDevice({"Built-in Output", "BuiltInSpeakerDevice", "", kAudioDeviceTransportTypeBuiltIn, 0, 2, 48000}),
    };
    CoreAudioSimSetDefaultInput(ids[1]);
    CoreAudioSimSetDefaultOutput(ids[2]);
    return ids;
}

AudioObjectID CoreAudioSimAddDevice(const SimAudioDevice& device)
{
    SimHardware& hw = SimHardware::Get();
    AudioObjectID id;
    {
        std::lock_guard<std::mutex> g(hw.lock);
        id = hw.nextId++;
        hw.devices.push_back({id, device, {}, {}});
    }
    hw.Notify(kAudioHardwarePropertyDevices);
    return id;
}

void CoreAudioSimRemoveDevice(AudioObjectID device)
{
    SimHardware& hw = SimHardware::Get();
    bool input = false, output = false;
    {
        std::lock_guard<std::mutex> g(hw.lock);
        auto it = std::find_if(hw.devices.begin(), hw.devices.end(), [&](const SimDeviceState& d) { return d.id == device; });
        if (it == hw.devices.end()) return;
        hw.devices.erase(it);
        // As the platform does, the default moves to another device that can take the role.
        auto next = [&](bool in) -> AudioObjectID {
            for (const SimDeviceState& d : hw.devices)
                if (in ? d.desc.inputChannels : d.desc.outputChannels) return d.id;
            return 0;
        };
        if (hw.defaultInput == device) input = true, hw.defaultInput = next(true);
        if (hw.defaultOutput == device) output = true, hw.defaultOutput = next(false);
    }
    hw.Notify(kAudioHardwarePropertyDevices);
    if (input) hw.Notify(kAudioHardwarePropertyDefaultInputDevice);
    if (output) hw.Notify(kAudioHardwarePropertyDefaultOutputDevice);
}

void CoreAudioSimSetDefaultInput(AudioObjectID device)
{
    AudioHardwareSetProperty(kAudioHardwarePropertyDefaultInputDevice, sizeof(device), &device);
}

void CoreAudioSimSetDefaultOutput(AudioObjectID device)
{
    AudioHardwareSetProperty(kAudioHardwarePropertyDefaultOutputDevice, sizeof(device), &device);
}

AudioObjectID CoreAudioSimDefaultInput()
{
    SimHardware& hw = SimHardware::Get();
    std::lock_guard<std::mutex> g(hw.lock);
    return hw.defaultInput;
}

AudioObjectID CoreAudioSimDefaultOutput()
{
    SimHardware& hw = SimHardware::Get();
    std::lock_guard<std::mutex> g(hw.lock);
    return hw.defaultOutput;
}

void CoreAudioSimFail(const char* function, UInt32 selector, OSStatus status, unsigned skip, int times)
{
    SimHardware& hw = SimHardware::Get();
    std::lock_guard<std::mutex> g(hw.lock);
    hw.failures.push_back({function, selector, status, skip, times});
}

void CoreAudioSimClearFailures()
{
    SimHardware& hw = SimHardware::Get();
    std::lock_guard<std::mutex> g(hw.lock);
    hw.failures.clear();
}

unsigned CoreAudioSimCalls(const char* function)
{
    SimHardware& hw = SimHardware::Get();
    std::lock_guard<std::mutex> g(hw.lock);
    auto it = hw.calls.find(function);
    return it == hw.calls.end() ? 0 : it->second;
}

std::vector<UInt32> CoreAudioSimRenderSizes()
{
    SimHardware& hw = SimHardware::Get();
    std::lock_guard<std::mutex> g(hw.lock);
    return hw.renderSizes;
}

void CoreAudioSimFeedMicrophone(AudioObjectID device, const std::vector<float>& samples)
{
    SimHardware& hw = SimHardware::Get();
    std::lock_guard<std::mutex> g(hw.lock);
    if (SimDeviceState* d = hw.Device(device)) d->microphone.insert(d->microphone.end(), samples.begin(), samples.end());
}

std::vector<float> CoreAudioSimTakeSpeaker(AudioObjectID device)
{
    SimHardware& hw = SimHardware::Get();
    std::lock_guard<std::mutex> g(hw.lock);
    std::vector<float> out;
    if (SimDeviceState* d = hw.Device(device)) out.swap(d->speaker);
    return out;
}

std::vector<SimUnitInfo> CoreAudioSimUnits()
{
    SimHardware& hw = SimHardware::Get();
    std::lock_guard<std::mutex> g(hw.lock);
    std::vector<SimUnitInfo> out;
    for (const SimUnitState* u : hw.units)
        out.push_back({u->subType, u->initialized, u->started, u->CaptureDevice(hw), u->PlaybackDevice(hw)});
    return out;
}

unsigned CoreAudioSimConverters()
{
    SimHardware& hw = SimHardware::Get();
    std::lock_guard<std::mutex> g(hw.lock);
    return (unsigned)hw.converters.size();
}

void CoreAudioSimDropUnits()
{
    SimHardware& hw = SimHardware::Get();
    std::lock_guard<std::recursive_mutex> cycle(hw.io);
    std::lock_guard<std::mutex> g(hw.lock);
    for (SimUnitState* u : hw.units) delete u;
    hw.units.clear();
    for (AudioConverterRef c : hw.converters) SimDeleteConverter(c);
    hw.converters.clear();
}

SimCycleStats CoreAudioSimCycleStats()
{
    SimHardware& hw = SimHardware::Get();
    std::lock_guard<std::mutex> g(hw.lock);
    return {hw.cycles, hw.cycles ? hw.cycleSeconds / (double)hw.cycles : 0, hw.worstCycleSeconds};
}
