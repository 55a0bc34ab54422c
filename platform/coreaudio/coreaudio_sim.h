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

class SimUnitState;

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
