#pragma once
// The audio messages: the proxy's calls ("IAudioIo", its channels' "IAudioIoChannel") and the
// executor's hook events ("UAudioIo"); the device queries and events are those of
// device_messages.h.
#include <vector>

#include "remote_services/messages/device_messages.h"

namespace remote_mt {
inline constexpr char StartDevice[] = "StartDevice";
inline constexpr char StartHookDevice[] = "StartHookDevice";
inline constexpr char StopHookDevice[] = "StopHookDevice";
inline constexpr char SendHookKey[] = "SendHookKey";
inline constexpr char AcquireHookDevice[] = "AcquireHookDevice";
inline constexpr char Mute[] = "Mute";
inline constexpr char StartDualTones[] = "StartDualTones";
inline constexpr char StopDualTones[] = "StopDualTones";
inline constexpr char LoopTest[] = "LoopTest";
inline constexpr char InitializeChannel[] = "InitializeChannel";
inline constexpr char HookDeviceMsg[] = "HookDeviceMsg";
inline constexpr char HookKeyReceived[] = "HookKeyReceived";
}  // namespace remote_mt

struct RemoteStartDevice {
    const char* deviceId = nullptr;
    int deviceMode = 0;
};

template <class V, RemoteMessageOf<RemoteStartDevice> M> void Members(V& v, M& m)
{
    v.Text("deviceId", m.deviceId);
    v.Number("deviceMode", m.deviceMode);
}

struct RemoteSendHookKey {
    const char* deviceId = nullptr;
    int key = 0;
    int callId = 0;
    const char* number = nullptr;
    const char* name = nullptr;
};

template <class V, RemoteMessageOf<RemoteSendHookKey> M> void Members(V& v, M& m)
{
    v.Text("deviceId", m.deviceId);
    v.Number("key", m.key);
    v.Number("callId", m.callId);
    v.Text("number", m.number);
    v.Text("name", m.name);
}

struct RemoteMute {
    bool microphone = false;
    bool speaker = false;
};

template <class V, RemoteMessageOf<RemoteMute> M> void Members(V& v, M& m)
{
    v.Flag("microphone", m.microphone);
    v.Flag("speaker", m.speaker);
}

// One record of a tone, as the audio service's DualTone.
struct RemoteDualTone {
    u16 onTimeMs = 0;
    u16 offTimeMs = 0;
    u16 frequency0 = 0;
    i16 level0 = 0;
    u16 frequency1 = 0;
    i16 level1 = 0;
};

template <class V, RemoteMessageOf<RemoteDualTone> M> void Members(V& v, M& m)
{
    v.Number("onTimeMs", m.onTimeMs);
    v.Number("offTimeMs", m.offTimeMs);
    v.Number("frequency0", m.frequency0);
    v.Number("level0", m.level0);
    v.Number("frequency1", m.frequency1);
    v.Number("level1", m.level1);
}

// "toneCount" is written for the peer; the reader goes by the records there are.
struct RemoteStartDualTones {
    unsigned toneFlags = 0;
    unsigned toneCount = 0;
    std::vector<RemoteDualTone> tones;
};

template <class V, RemoteMessageOf<RemoteStartDualTones> M> void Members(V& v, M& m)
{
    v.Number("toneFlags", m.toneFlags);
    v.Number("toneCount", m.toneCount);
    v.Objects("tones", m.tones);
}

struct RemoteLoopTest {
    bool on = false;
};

template <class V, RemoteMessageOf<RemoteLoopTest> M> void Members(V& v, M& m)
{
    v.Flag("on", m.on);
}

struct RemoteInitializeAudioChannel {
    int id = 0;
    int callId = 0;
    int coder = 0;
    bool sc = false;
    unsigned packetizationMs = 0;
};

template <class V, RemoteMessageOf<RemoteInitializeAudioChannel> M> void Members(V& v, M& m)
{
    v.Number("id", m.id);
    v.Number("callId", m.callId);
    v.Number("coder", m.coder);
    v.Flag("sc", m.sc);
    v.Number("mediaPacketizationMs", m.packetizationMs);
}

// "HookDeviceMsg": an event names its device, one without is no event of any device.
struct RemoteHookDeviceMsg {
    const char* deviceId = nullptr;
    const char* msg = nullptr;
};

template <class V, RemoteMessageOf<RemoteHookDeviceMsg> M> void Members(V& v, M& m)
{
    v.Text("deviceId", m.deviceId, RemoteNeed::Required);
    v.Text("msg", m.msg);
}

struct RemoteHookKeyReceived {
    const char* deviceId = nullptr;
    unsigned key = 0;
};

template <class V, RemoteMessageOf<RemoteHookKeyReceived> M> void Members(V& v, M& m)
{
    v.Text("deviceId", m.deviceId, RemoteNeed::Required);
    v.Number("key", m.key);
}
