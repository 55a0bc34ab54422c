#pragma once
// Test controls of the CoreAudio stand-in: the simulated device table (from any thread; each
// change notifies the property listeners on the calling thread), statuses forced onto calls, the
// microphone samples and the speaker recordings, and the device clock that runs the units' I/O
// cycles.
//
// At process start the table holds a USB headset (input and output, the default for neither), a
// built-in microphone (the default input) and built-in speakers (the default output), so that a
// program started without tests finds devices. CoreAudioSimReset empties it.
//
// A program under test is controlled from outside through its environment at the first use:
// HUBLIO_AUDIO_MICROPHONE names a file of raw 16-bit little-endian mono samples at 48 kHz that
// every microphone plays in a loop once the samples fed here are used up; HUBLIO_AUDIO_SPEAKER
// names a file that gets what the units play to any speaker, in the same form. Either makes the
// clock paced from the start. With sync marks (platform/av_marks) the loop sounds only during them.
#include <string>
#include <vector>

#include "platform/coreaudio/audio_toolbox.h"

struct SimAudioDevice {
    std::string name;      // empty: the device has no name property
    std::string uid;
    std::string modelUid;  // empty: no model UID property
    UInt32 transport = kAudioDeviceTransportTypeBuiltIn;
    UInt32 inputChannels = 0;
    UInt32 outputChannels = 0;
    Float64 sampleRate = 48000;
};

// Empties the table, forgets forced statuses, call counts, samples and recordings, and stops the
// clock (manual mode). Listeners and units stay.
void CoreAudioSimReset();
// The three devices of the process start; returns their ids (headset, microphone, speakers).
std::vector<AudioObjectID> CoreAudioSimAddDefaultDevices();
AudioObjectID CoreAudioSimAddDevice(const SimAudioDevice& device);
void CoreAudioSimRemoveDevice(AudioObjectID device);
void CoreAudioSimSetDefaultInput(AudioObjectID device);
void CoreAudioSimSetDefaultOutput(AudioObjectID device);
AudioObjectID CoreAudioSimDefaultInput();
AudioObjectID CoreAudioSimDefaultOutput();

// From the skip+1-th call of the named function on (counting calls with that selector or
// property id, or every call with selector 0), the next `times` calls return status and do
// nothing; times -1: every call from then on.
void CoreAudioSimFail(const char* function, UInt32 selector, OSStatus status, unsigned skip = 0, int times = 1);
void CoreAudioSimClearFailures();
// Calls of the named function since the last reset (also those that failed).
unsigned CoreAudioSimCalls(const char* function);
// The frame counts of the AudioUnitRender calls since the last reset, in order.
std::vector<UInt32> CoreAudioSimRenderSizes();

// The microphone plays these samples (at the rate of the unit's client format) and then silence.
void CoreAudioSimFeedMicrophone(AudioObjectID device, const std::vector<float>& samples);
// What the units rendered to the device's speaker since the last take.
std::vector<float> CoreAudioSimTakeSpeaker(AudioObjectID device);

enum class SimClockMode {
    Manual,   // I/O cycles run only in CoreAudioSimPump, on the caller's thread
    Paced,    // a real-time thread runs a cycle of 10 ms every 10 ms
    Stalled,  // no cycle runs at all (a device that never calls back)
};
void CoreAudioSimSetClockMode(SimClockMode mode);
// One I/O cycle of every started unit: ms of frames at each unit's rate (manual mode).
void CoreAudioSimPump(unsigned ms);
// One I/O cycle of exactly frames frames per unit (manual mode).
void CoreAudioSimPumpFrames(UInt32 frames);

struct SimUnitInfo {
    OSType subType;
    bool initialized;
    bool started;
    AudioObjectID inputDevice;   // where its input comes from (0: input disabled)
    AudioObjectID outputDevice;  // where its output goes (0: output disabled)
};
// The units that exist, oldest first.
std::vector<SimUnitInfo> CoreAudioSimUnits();
// Converters that exist.
unsigned CoreAudioSimConverters();
// Deletes every unit and converter, as the end of the process would (after a test forced their
// disposal to fail).
void CoreAudioSimDropUnits();

// Time the units' callbacks took per I/O cycle since the last reset (the input callback's
// AudioUnitRender included).
struct SimCycleStats {
    unsigned long long cycles;
    double meanSeconds;
    double worstSeconds;
};
SimCycleStats CoreAudioSimCycleStats();
