#pragma once
// A platform audio device driven by the test: a device list the test edits, frames the test
// fills and reads, and a record of what the audio service asked of it.
#include <string>
#include <vector>

#include "audio/coreaudio/audio_phone.h"

class FakeAudioPhone : public IAudioPhone {
public:
    struct Device {
        std::string id, name;
        int type;
        unsigned capabilities;
    };

    // The list answering the last query, as the real device reports it from a later pass.
    void DeliverList() { user->AudioDeviceList(queryContext); }
    // A hot-plug re-read: a list without context.
    void DeliverUnsolicited() { user->AudioDeviceList(nullptr); }
    // One frame period: the test fills input first.
    void Frame() { user->AudioExec(this); }

    u16 GetMaxFrameSamples() override { return 960; }
    void SetUser(UAudioPhone* u) override { user = u; }
    void QueryDevices(void* context) override { queryContext = context; }
    unsigned GetDeviceCount() override { return static_cast<unsigned>(devices.size()); }
    const char* GetDeviceId(unsigned i) override { return devices[i].id.c_str(); }
    int GetDeviceType(unsigned i) override { return devices[i].type; }
    unsigned GetDeviceCapabilities(unsigned i) override { return devices[i].capabilities; }
    const char* GetDeviceName(unsigned i) override { return devices[i].name.c_str(); }
    void StartDevice(const char* id, int mode, unsigned rate1, unsigned rate2) override
    {
        Note("start " + Id(id) + " " + std::to_string(rate1) + " " + std::to_string(rate2));
        running = true;
    }
    void StopDevice(const char* id) override
    {
        Note("stop " + Id(id));
        running = false;
    }
    u16 GetFrameSamples() override { return 320; }
    i16* GetInputFrame() override { return input; }
    i16* GetOutputFrame() override { return output; }
    void StartHookDevice(const char* id) override { Note("hook " + Id(id)); }
    void StopHookDevice(const char* id) override { Note("unhook " + Id(id)); }
    void SendHookKey(const char* id, u8 key, u8 callId, const char* number, const char* name) override
    {
        Note("key " + Id(id) + " " + std::to_string(key));
    }
    void Mute(bool on) override { Note(on ? "mute" : "unmute"); }
    void Close() override { Note("close"); }

    std::vector<Device> devices;
    std::vector<std::string> calls;
    UAudioPhone* user = nullptr;
    void* queryContext = nullptr;
    bool running = false;
    i16 input[960] = {};
    i16 output[960] = {};

private:
    static std::string Id(const char* id) { return id ? id : "-"; }
    void Note(const std::string& s) { calls.push_back(s); }
};
