#pragma once
// The simulated audio hardware behind the stand-in: devices, listeners, units, forced statuses.
// Lock order: io (one I/O cycle, or a unit change that must not overlap one), then listenerLock
// (a listener call, or its removal), then lock (every table).
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/coreaudio/audio_toolbox.h"
#include "platform/coreaudio/coreaudio_testing.h"

struct SimDeviceState {
    AudioObjectID id;
    SimAudioDevice desc;
    std::deque<float> microphone;
    std::vector<float> speaker;
};

struct SimListener {
    AudioObjectID object;
    AudioObjectPropertyAddress address;
    AudioObjectPropertyListenerProc proc;
    void* clientData;
};

struct SimFailure {
    std::string function;
    UInt32 selector;
    OSStatus status;
    unsigned skip;
    int times;
};

class SimHardware;
class SimUnitState;

// Takes the test controls of the environment (once, at the first use of the hardware).
void SimApplyEnvironment(SimHardware& hw);

// Frees a converter's memory (it knows the type).
void SimDeleteConverter(AudioConverterRef converter);

class SimHardware {
public:
    static SimHardware& Get();

    // Counts the call and returns the status forced onto it (0 when none). Takes lock.
    OSStatus Enter(const char* function, UInt32 selector);
    SimDeviceState* Device(AudioObjectID id);  // lock held
    void Notify(AudioObjectPropertySelector selector);  // lock not held
    void RunCycle(UInt32 frames, unsigned ms);  // io held
    void StopPacer();
    void SetClockMode(SimClockMode to);
    // The environment's microphone loop: its next sample for a unit at rate (0 without one). lock held
    float MicrophoneLoop(double rate);
    // Appends what a unit at rate played to the environment's speaker file. lock held
    void Record(const float* samples, size_t count, double rate);

    std::recursive_mutex io;
    std::mutex listenerLock;
    std::mutex lock;
    std::vector<SimDeviceState> devices;
    AudioObjectID nextId = 100;
    AudioObjectID defaultInput = 0;
    AudioObjectID defaultOutput = 0;
    std::vector<SimListener> listeners;
    std::vector<SimFailure> failures;
    std::map<std::string, unsigned> calls;
    std::vector<UInt32> renderSizes;
    std::vector<SimUnitState*> units;
    std::vector<AudioConverterRef> converters;

    // Time spent in the units' callbacks per I/O cycle.
    unsigned long long cycles = 0;
    double cycleSeconds = 0;
    double worstCycleSeconds = 0;

    // From the environment: HUBLIO_AUDIO_MICROPHONE's samples, which every microphone plays in a
    // loop once the test's own are used up, and HUBLIO_AUDIO_SPEAKER's file.
    // Both files hold 48 kHz; units at other rates read and write them through linear
    // interpolation.
    std::vector<float> microphoneLoop;
    double microphoneAt = 0;
    int speakerFile = -1;
    double speakerPhase = 0;
    float speakerLast = 0;

    std::atomic<SimClockMode> mode{SimClockMode::Manual};
    std::thread pacer;
    std::atomic<bool> pacerStop{false};

private:
    SimHardware();
};

// A unit as the simulation keeps it (behind the AudioUnit handle).
class SimUnitState {
public:
    OSType subType;
    bool initialized = false;
    bool started = false;
    UInt32 enableInput;
    UInt32 enableOutput = 1;
    AudioObjectID inputDevice = 0;   // HAL: chosen device; voice processing: default at creation
    AudioObjectID outputDevice = 0;
    AudioStreamBasicDescription formats[3][2] = {};  // [scope][element]
    UInt32 maxFrames = 4096;
    AURenderCallbackStruct inputCallback = {};
    AURenderCallbackStruct renderCallback = {};
    AudioTimeStamp inputTime = {};
    AudioTimeStamp outputTime = {};
    std::vector<float> outputBuffer;
    bool inInputCallback = false;

    AudioObjectID CaptureDevice(const SimHardware& hw) const;
    AudioObjectID PlaybackDevice(const SimHardware& hw) const;
};
