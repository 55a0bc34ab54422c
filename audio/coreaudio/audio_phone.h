#pragma once
// The platform's call audio device (IAudioPhone) and its user (UAudioPhone).
//
// Everything runs on the core thread. Once per frame period the device calls the user's
// AudioExec; inside it, and only there, GetInputFrame holds the captured frame and the user
// writes the playback frame into GetOutputFrame. Frames are 16-bit at half scale.
#include "sdk/common/base/types.h"

class IoMux;
class IInstanceLog;
class ISocketProvider;
class IHeadsetProvider;

// The face of a device that runs the per-frame work.
class IAudioExec {
protected:
    ~IAudioExec() = default;
};

class UAudioExec {
public:
    // One frame; exec is the device whose frames the call reads and writes.
    virtual void AudioExec(IAudioExec* exec) {}

protected:
    ~UAudioExec() = default;
};

class UAudioPhone : public UAudioExec {
public:
    // After every re-read of the device list; context of the query, null when unsolicited.
    virtual void AudioDeviceList(void* context) {}
    virtual void HookKeyReceived(const char* deviceId, u8 key) {}
    virtual void HookDeviceMsg(const char* deviceId, const char* msg) {}
    // Once, when Close has finished; the owner may delete the device from here on.
    virtual void CloseAudioPhoneComplete() {}
    virtual void HookDeviceReserved() {}

protected:
    ~UAudioPhone() = default;
};

class IAudioPhone : public IAudioExec {
public:
    // Device types of the list.
    enum : int { TYPE_HANDSET = 1, TYPE_HEADSET = 2, TYPE_HANDSFREE = 3 };
    // Capability bits of the list.
    enum : unsigned {
        CAP_INPUT = 0x1,
        CAP_OUTPUT = 0x2,
        CAP_SAME_DEVICE = 0x4,  // input and output are one device
        CAP_USB_BLUETOOTH = 0x10,
    };

    // frameSamples8k: the frame length in 8-kHz samples (160 for 20 ms), 1 to 480 and a multiple
    // of 8; null for another value. tcp: the provider of the headset relay's sockets. headsets:
    // the headset provider the device owns and closes (null for none).
    static IAudioPhone* Create(IoMux* mux, IInstanceLog* log, int frameSamples8k, ISocketProvider* tcp,
                               IHeadsetProvider* headsets);

    // Frees the lists and timers; the owner stops the device before (the units are not touched).
    virtual ~IAudioPhone() {}
    virtual u16 GetMaxFrameSamples() = 0;
    virtual void SetUser(UAudioPhone* user) = 0;
    // Re-reads the device list from a later loop pass and reports it with context.
    virtual void QueryDevices(void* context) = 0;
    virtual unsigned GetDeviceCount() = 0;
    // An index at or beyond the count reads entry 0 (the system's defaults).
    virtual const char* GetDeviceId(unsigned index) = 0;
    virtual int GetDeviceType(unsigned index) = 0;
    virtual unsigned GetDeviceCapabilities(unsigned index) = 0;
    virtual const char* GetDeviceName(unsigned index) = 0;
    // rate1, rate2: capture and playback rates at the codec side, 8000 or 16000.
    virtual void StartDevice(const char* deviceId, int mode, unsigned rate1, unsigned rate2) = 0;
    // Releases the hardware 1000 ms later unless a start comes first.
    virtual void StopDevice(const char* deviceId) = 0;
    virtual u16 GetFrameSamples() = 0;
    virtual i16* GetInputFrame() = 0;
    virtual i16* GetOutputFrame() = 0;
    virtual void StartMonitoring(const char* deviceId, int mode) {}
    virtual void StopMonitoring(const char* deviceId) {}
    virtual void Reserved() {}
    virtual void StartHookDevice(const char* deviceId) = 0;
    virtual void StopHookDevice(const char* deviceId) = 0;
    virtual void SendHookKey(const char* deviceId, u8 key, u8 callId, const char* number, const char* name) = 0;
    virtual void Mute(bool on) {}
    // Ends with one UAudioPhone::CloseAudioPhoneComplete from a later pass.
    virtual void Close() = 0;
};
