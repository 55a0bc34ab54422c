#pragma once
// The Mac's call audio device: the one IAudioPhone. It keeps the list of CoreAudio devices and
// reacts to hot-plug, owns the headset provider and relays its TCP connection, runs the audio
// units with two lock-free sample rings between the CoreAudio I/O threads and the core thread,
// and turns the rings into 16-bit frames for its user once per frame period.
//
// Threads:
// - the core thread (the IoMux loop): everything not named below;
// - CoreAudio's listener thread and the headset SDKs' threads: only write one byte to the
//   device-change pipe (DeviceListenerProc, EventsPending);
// - CoreAudio's I/O threads: the capture and render callbacks, which touch only the rings, the
//   handshake words and the units and converters that exist while the units run; they take no
//   lock, allocate nothing and log only a failed render or conversion;
// - the audio start thread: sets the units up (setupAudioSession) while the core thread leaves
//   units, converters and rates alone; the core thread joins it before it touches them.
#include <pthread.h>

#include <atomic>
#include <deque>
#include <string>

#include "audio/coreaudio/audio_device_list.h"
#include "audio/coreaudio/audio_phone.h"
#include "audio/coreaudio/sample_ring.h"
#include "audio/headset/headset_provider.h"
#include "platform/coreaudio/audio_toolbox.h"
#include "sdk/common/loop/io_context.h"
#include "sdk/common/loop/posted_calls.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/socket/socket.h"

class ios_dsp_delayed_off_timer : public ITimer {
public:
    using ITimer::ITimer;
};
class ios_dsp_process_timer : public ITimer {
public:
    using ITimer::ITimer;
};
class ios_dsp_polling_timer : public ITimer {
public:
    using ITimer::ITimer;
};
class ios_dsp_reconnect_timer : public ITimer {
public:
    using ITimer::ITimer;
};

class ios_dsp : public UIoContext,
                public IAudioPhone,
                public USocket,
                public UHeadsetProvider,
                public UTimer,
                private UPostedCalls {
public:
    static constexpr u32 playbackRingSize = 4480;
    static constexpr u32 captureRingSize = 5760;
    static constexpr u32 scratchSize = 2880;
    static constexpr u16 maxFrameSamples = 960;
    static constexpr u32 watchdogDisarmed = 4000;

    ios_dsp(IoMux* mux, IInstanceLog* log, unsigned frameSamples8k, ISocketProvider* tcp, IHeadsetProvider* headsets);
    ~ios_dsp() override;

    // The one device of the process (null when none): the ringer and the shell's keys reach it so.
    static ios_dsp* Instance();
    // The call provider's hold on the audio session, set on the main thread; the core thread
    // reads them at its next update_dsp.
    static void SetExternallyManaged(bool on) { externallyManaged = on; }
    static void SetActivated(bool on) { activated = on; }
    static bool Activated() { return activated; }
    // Whether a device still holds a configured session.
    static bool SessionHeld() { return sessionHeld; }

    // IAudioPhone
    u16 GetMaxFrameSamples() override { return maxFrameSamples; }
    void SetUser(UAudioPhone* user) override { this->user = user; }
    void QueryDevices(void* context) override;
    unsigned GetDeviceCount() override { return devices.Count(); }
    const char* GetDeviceId(unsigned index) override { return devices.Entry(index).id.c_str(); }
    int GetDeviceType(unsigned index) override { return devices.Entry(index).type; }
    unsigned GetDeviceCapabilities(unsigned index) override { return devices.Entry(index).capabilities; }
    const char* GetDeviceName(unsigned index) override { return devices.Entry(index).name.c_str(); }
    void StartDevice(const char* deviceId, int mode, unsigned rate1, unsigned rate2) override;
    void StopDevice(const char* deviceId) override;
    u16 GetFrameSamples() override { return maxFrameSamples; }
    i16* GetInputFrame() override { return inputFrame; }
    i16* GetOutputFrame() override { return outputFrame; }
    void StartHookDevice(const char* deviceId) override;
    void StopHookDevice(const char* deviceId) override;
    void SendHookKey(const char* deviceId, u8 key, u8 callId, const char* number, const char* name) override;
    void Mute(bool on) override;
    void Close() override;

    // A ringtone starts (true) or stops (false).
    void CodecModeChange(bool ringing);
    // The shell's device keys ("DSP/AUDIO-DEVICES-UPDATED", "DSP/HEADSET-PLUGGED",
    // "DSP/HEADSET-HOOK", "DSP/EARPIECE-PROXIMITY", "PHONE/AUDIO-FOCUS-LOSS").
    void ShellKey(const char* key, const char* value);
    // Brings the hardware in line with the requested device, rates and route.
    void update_dsp(bool force);
    // The shell's pause and restart of the units.
    void Pause();
    void Restart();

private:
    friend class IosDspTestAccess;

    // UIoContext: the device-change pipe is readable.
    void IoContextNotify(bool readable, bool writable) override;
    // UHeadsetProvider
    void HookKeyReceived(const char* deviceName, u8 key) override;
    void CloseHeadsetProviderComplete(IHeadsetProvider* provider) override;
    void EventsPending(IHeadsetProvider* provider, bool delayed) override;
    void TcpSocketConnect(IHeadsetProvider* provider, HeadsetAddress address, u16 port) override;
    void TcpSocketSend(IHeadsetProvider* provider, const void* data, size_t len) override;
    void TcpSocketShutdown(IHeadsetProvider* provider) override;
    // USocket
    void SocketRecvResult(ISocket* socket, void* buf, size_t len) override;
    void SocketShutdown(ISocket* socket, shutdownReason reason) override;
    void SocketRecvCanceled(ISocket* socket, void* buf) override {}
    // Posted calls (run by PostedCall) and timers
    void AnswerQuery(void* context);
    void CloseStep();
    // One user for the four timers, told apart by the timer.
    void TimerOnTimeout(ITimer* timer) override;
    void TimerOnTimeout(ios_dsp_delayed_off_timer* timer);
    void TimerOnTimeout(ios_dsp_process_timer* timer);
    void TimerOnTimeout(ios_dsp_polling_timer* timer);
    void TimerOnTimeout(ios_dsp_reconnect_timer* timer);

    // Device side
    void SetUpDeviceSide();
    void TearDownDeviceSide();
    void ReadDevices();
    void WritePipe(byte b);
    void PostQuery(void* context);

    // UPostedCalls: the queries and the close step; the close completes after the last of them.
    enum : unsigned { postedQuery, postedClose };
    void PostedCall(unsigned call) override;
    void FinalClose() override;
    static OSStatus DeviceListenerProc(AudioObjectID object, UInt32 count, const AudioObjectPropertyAddress* addresses,
                                       void* context);
    // The input name: the id up to its first line feed.
    static std::string InputPart(const char* deviceId);

    // Units
    void StopWithHandshake();
    void JoinStartThread();
    void StartUnits(const char* mainFailure, const char* recordFailure);
    void StopUnits(const char* mainFailure, const char* recordFailure);
    void UninitializeUnits();
    void DisposeUnits();
    // Stop, uninitialize, dispose: nothing calls back any more.
    void ReleaseUnits();
    void setupAudioSession();
    static void* audio_thread(void* context);
    void CreateUnits();
    void ConfigureUnits();
    // The unit subtype for the requested id: 'ahal' for one physical device, else 'vpio'.
    OSType ChooseSubtype();

    // Frames
    void FrameClock();
    void RunFrame(u32 outCount);
    bool TakeCapture(u32 inCount);
    void WatchdogTick();
    void LogCallbackFailures();
    static OSStatus CaptureCallback(void* context, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* time,
                                    UInt32 bus, UInt32 frames, AudioBufferList* data);
    static OSStatus RenderCallback(void* context, AudioUnitRenderActionFlags* flags, const AudioTimeStamp* time,
                                   UInt32 bus, UInt32 frames, AudioBufferList* data);
    static OSStatus CaptureRingProc(AudioConverterRef converter, UInt32* packets, AudioBufferList* data,
                                    AudioStreamPacketDescription** descriptions, void* context);
    static OSStatus PlaybackRingProc(AudioConverterRef converter, UInt32* packets, AudioBufferList* data,
                                     AudioStreamPacketDescription** descriptions, void* context);

    IoMux* mux;
    IInstanceLog* log;
    ISocketProvider* tcp;
    UAudioPhone* user = nullptr;
    const unsigned frameSamples8k;
    bool closing = false;
    std::deque<void*> queryContexts;  // of the queries posted, in posting order
    PostedCalls posts;
    AudioDeviceList devices;
    std::atomic<int> pipeWrite{-1};  // read by the listener and SDK threads
    bool pipeValid = false;
    IHeadsetProvider* provider;
    bool providerClosing = false;
    bool listening = false;

    // Headset relay
    IHeadsetProvider* relayProvider = nullptr;
    ISocket* relaySocket = nullptr;
    byte relayBuffer[4096];
    bool headsetPlugged = false;

    // Requested and current set-up (core thread)
    std::string requestedId;
    std::string currentId;
    u8 requestedRates[2] = {1, 1};  // capture, playback: indices into the rate table
    u8 currentRates[2] = {1, 1};
    u8 handset = 0, handsfree = 0, headset = 0, earpieceProximity = 0;
    bool active = false;
    OSType subtype = kAudioUnitSubType_VoiceProcessingIO;

    // Route history (core thread)
    u8 ringing = 0;
    u8 wasRinging = 0, wasHandset = 0, wasHandsfree = 0, wasHeadset = 0, wasEarpieceProximity = 0;

    // Units and converters: made by the start thread, used by the I/O threads while the units
    // run, torn down by the core thread after it joined the start thread and stopped the units.
    AudioUnit mainUnit = nullptr;
    AudioUnit recordUnit = nullptr;
    AudioConverterRef inputConverter = nullptr;
    AudioConverterRef outputConverter = nullptr;
    u32 deviceCaptureRate = 16000;
    u32 devicePlaybackRate = 16000;
    bool sessionConfigured = false;
    static std::atomic<bool> externallyManaged;  // a call provider manages the audio session
    static std::atomic<bool> activated;          // the call provider activated the session
    static std::atomic<bool> sessionHeld;        // sessionConfigured, for the main thread's wait

    // Start thread: running is the core thread's mark; done is set by the thread as it ends.
    pthread_t startThread;
    bool startThreadRunning = false;
    std::atomic<bool> startThreadDone{false};

    // Capture callback's scratch buffer (I/O thread)
    float scratch[scratchSize];
    AudioBufferList scratchList;

    // Rings and the handshake
    SampleRing<playbackRingSize> playback;
    SampleRing<captureRingSize> capture;
    u32 lastSeenPlaybackRead = 0;  // core thread
    std::atomic<u32> handshakeRequest{0};
    std::atomic<u32> handshakeRenderCopy{0};
    std::atomic<u32> handshakeAcknowledge{0};
    std::atomic<u32> handshakeWaiter{0};
    std::atomic<u32> watchdog{watchdogDisarmed};

    // A failure seen on an I/O thread, which does not log; the core thread logs it.
    struct CallbackFailure {
        std::atomic<u32> count{0};
        std::atomic<i32> status{0};
        std::atomic<u32> first{0};
        std::atomic<u32> second{0};
        u32 logged = 0;  // core thread
        void Report(OSStatus s, u32 a, u32 b)
        {
            status.store(s, std::memory_order_relaxed);
            first.store(a, std::memory_order_relaxed);
            second.store(b, std::memory_order_relaxed);
            count.fetch_add(1, std::memory_order_release);
        }
    };
    CallbackFailure recordFailure;   // "couldn't record audio"
    CallbackFailure convertFailure;  // "couldn't convert output audio"

    // Frames of the current period (core thread)
    i16 inputFrame[maxFrameSamples];
    i16 outputFrame[maxFrameSamples];
    float convertBuffer[maxFrameSamples];
    float renderScratch[playbackRingSize];  // the render callback's copy for the output converter
    float captureScratch[captureRingSize];  // the input converter's copy (core thread)

    ios_dsp_delayed_off_timer delayedOffTimer;
    ios_dsp_process_timer processTimer;
    ios_dsp_polling_timer pollingTimer;
    ios_dsp_reconnect_timer reconnectTimer;
};

// The 5 ms sleep of the stop handshake; tests put their own in its place.
extern void (*ios_dsp_sleep)(unsigned ms);
