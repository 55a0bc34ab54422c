#pragma once
// Doubles around the sharing service and its channels: a capture engine that records what it is
// asked and knows one window position, the media service's callbacks, a media connection that
// keeps what a channel sends, and an input injector that records the input it would run.
#include <memory>
#include <string>
#include <vector>

#include "media_io/image_buffer_if.h"
#include "appsharing/remote_control/remote_control.h"
#include "appsharing/screen_buffer.h"
#include "media_io/app_sharing_io_if.h"
#include "media_io/media_io_channel.h"
#include "test/sdk/common/loop/no_result_inside_call.h"

using Calls = std::vector<std::string>;

class FakeEngine : public IImageBuffer {
public:
    FakeEngine(UImageBuffer* user, Calls* calls) : user(user), calls(calls) {}
    void Capture(u32 id, IScreenBuffer*, int coder) override { calls->push_back("capture " + std::to_string(id) + " " + std::to_string(coder)); }
    bool RepairArea(u32 id, int, int, int, int) override
    {
        calls->push_back("repair " + std::to_string(id));
        return true;
    }
    void Clean(u32 id) override { calls->push_back("clean " + std::to_string(id)); }
    bool GetWindowPosition(u32, i16* x, i16* y, i32* width, i32* height, i32* aspect) override
    {
        if (!windowKnown) return false;
        *x = 100;
        *y = 50;
        *width = 640;
        *height = 480;
        *aspect = 50;
        return true;
    }
    void RequestNewPicture(u32 id) override { calls->push_back("new picture " + std::to_string(id)); }
    void SubscribeApplications() override { calls->push_back("subscribe"); }
    void UnsubscribeApplications() override { calls->push_back("unsubscribe"); }
    void CloseImageBuffer() override { calls->push_back("close"); }
    void ClipboardData(const void*, u32 length, bool) override { calls->push_back("clipboard " + std::to_string(length)); }

    UImageBuffer* user;
    Calls* calls;
    bool windowKnown = true;
};

class ServiceUser : public UAppSharingIo {
public:
    void AddAppSharingApplication(unsigned id, const char* name, const char*, const char*, const char*, const char*, bool) override
    {
        calls.push_back("add " + std::to_string(id) + " " + name);
    }
    void RemoveAppSharingApplication(unsigned id) override { calls.push_back("remove " + std::to_string(id)); }
    void CloseAppSharingIoComplete() override { closed++; }
    void MediaIoAppSharingContainerSend(const void* data, size_t length, unsigned, void* container, bool, int type) override
    {
        containerSent.push_back({container, std::vector<byte>((const byte*)data, (const byte*)data + length)});
    }
    struct Sample {
        void* container;
        std::vector<byte> bytes;
    };
    Calls calls;
    std::vector<Sample> containerSent;
    int closed = 0;
};

class ConnectionUser : public UMediaIoChannel {
public:
    struct Sent {
        std::vector<byte> bytes;
        u32 tag;
    };
    void MediaIoRtpSend(const u8*, size_t, u32, int, bool) override {}
    void MediaIoSctpSend(const u8* data, size_t len, unsigned tag) override { sent.push_back({std::vector<byte>(data, data + len), tag}); }
    void MediaIoCloseComplete(IMediaIoChannel*) override
    {
        calls.Result("MediaIoCloseComplete");
        closed++;
    }
    // The messages of one type sent since the last call (all kinds with 255).
    std::vector<Sent> Take(u8 type = 255)
    {
        std::vector<Sent> out, rest;
        for (Sent& s : sent) (type == 255 || s.bytes[0] == type ? out : rest).push_back(s);
        sent = rest;
        return out;
    }
    std::vector<Sent> sent;
    int closed = 0;
    // The test's calls into the channel: its close is reported later.
    NoResultInsideCall calls;
};

class RecordingInjector : public IRemoteControl {
public:
    explicit RecordingInjector(Calls* calls) : calls(calls) {}
    void SendCommand(const SharedWindow& w, const char* json, size_t len) override
    {
        calls->push_back("command " + std::to_string(w.x) + "," + std::to_string(w.y) + " " + std::to_string(w.aspectRatio) + " " +
                         std::string(json, len));
    }
    void MouseMove(const SharedWindow& w, int x, int y, int sx, int sy) override
    {
        calls->push_back("move " + std::to_string(w.x) + "," + std::to_string(w.y) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
                         std::to_string(sx) + "," + std::to_string(sy));
    }
    void Close() override { user->RemoteControlCloseComplete(); }
    URemoteControl* user = nullptr;  // set once the channel exists
    Calls* calls;
};
