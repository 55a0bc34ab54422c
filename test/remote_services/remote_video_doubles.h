#pragma once
// A double of the video device service for the video executor and proxy: every call becomes one
// line in a Recorder (under a prefix, so that both sides of a link can keep apart), its channels
// record theirs and complete their close only when the test says so, as the real channel reports
// it from a later pass. Registering and leaving users records nothing: the users are kept.
#include <string>
#include <vector>

#include "media_io/app_sharing_io_if.h"
#include "media_io/video_io_if.h"
#include "test/remote_services/remote_executor_doubles.h"

class FakeVideoIo;

class FakeVideoChannel : public IVideoIoChannel {
public:
    FakeVideoChannel(UMediaIoChannel* user, Recorder* r, FakeVideoIo* io);
    ~FakeVideoChannel() override;
    void Open() override { r->Add("vchannel Open"); }
    void RtpRecv(const u8* data, size_t len, u32 timestamp, int sequenceDifference, bool marker) override
    {
        r->Add("vchannel RtpRecv " + std::to_string(len) + " ts=" + std::to_string(timestamp) + " seq=" +
               std::to_string(sequenceDifference) + " m=" + std::to_string(marker));
    }
    void Close() override;
    // A NACK's item is shown as its four bytes.
    void EventRecv(int event, void* context) override
    {
        std::string text = "vchannel EventRecv " + std::to_string(event);
        if (event == 3 && context)
            for (int i = 0; i < 4; i++) text += " " + std::to_string(((const u8*)context)[i]);
        r->Add(text);
    }
    void Initialize(const void* context, const char* channelId, int coder, int connType, bool flag) override
    {
        r->Add("vchannel Initialize " + Text(channelId) + " coder=" + std::to_string(coder) + " conn=" +
               std::to_string(connType) + " flag=" + std::to_string(flag) + (context ? " ctx" : ""));
    }

    UMediaIoChannel* user;
    Recorder* r;
    FakeVideoIo* io;
};

class FakeVideoIo : public IVideoIo {
public:
    FakeVideoIo(Recorder* r, const std::string& prefix = "video") : r(r), prefix(prefix + " ") {}

    void QueryDevices(void* context) override { Add(std::string("QueryDevices") + (context ? " ctx" : "")); }
    void StopDevice(void* context, const char* deviceId) override
    {
        Add("StopDevice " + Text(deviceId) + (context ? " ctx" : ""));
    }
    void SubscribeApplications() override { Add("SubscribeApplications"); }
    void ShareApplication(void* context, unsigned id) override
    {
        Add("ShareApplication " + std::to_string(id) + (context ? " ctx" : ""));
    }
    void UnshareApplication(void* context, unsigned id) override
    {
        Add("UnshareApplication " + std::to_string(id) + (context ? " ctx" : ""));
    }
    void RemoteShareApplication() override { Add("RemoteShareApplication"); }
    void RemoteUnshareApplication() override { Add("RemoteUnshareApplication"); }
    void RemoteMediaIoDeviceAdded(const char* deviceId, int type, unsigned capabilities, const char* name) override
    {
        Add("RemoteMediaIoDeviceAdded " + Text(deviceId) + " " + std::to_string(type) + "," +
            std::to_string(capabilities) + " " + Text(name));
    }
    void RemoteMediaIoDeviceRemoved(const char* deviceId) override { Add("RemoteMediaIoDeviceRemoved " + Text(deviceId)); }
    void RemoteMediaIoDeviceFailed(const char* deviceId) override { Add("RemoteMediaIoDeviceFailed " + Text(deviceId)); }
    void RemoteMediaIoQueryDevicesResult() override { Add("RemoteMediaIoQueryDevicesResult"); }
    void RemoteAddAppSharingApplication(unsigned id, const char* name, const char* description, const char* icon,
                                        const char* thumbnail, bool isDesktop) override
    {
        Add("RemoteAddAppSharingApplication " + std::to_string(id) + " " + Text(name) + "|" + Text(description) +
            "|" + Text(icon) + "|" + Text(thumbnail) + " desktop=" + std::to_string(isDesktop));
    }
    void RemoteRemoveAppSharingApplication(unsigned id) override
    {
        Add("RemoteRemoveAppSharingApplication " + std::to_string(id));
    }
    UDeviceIoHelper* AddDeviceIoUser(UDeviceIo* user) override
    {
        deviceUser = user;
        return nullptr;
    }
    void RemoveDeviceIoUser(UDeviceIo* user) override
    {
        if (deviceUser == user) deviceUser = nullptr;
    }
    void AddAppSharingIoUser(UAppSharingIo* user) override { sharingUser = user; }
    void RemoveAppSharingIoUser(UAppSharingIo* user) override
    {
        if (sharingUser == user) sharingUser = nullptr;
    }

    IVideoIoChannel* CreateChannel(UMediaIoChannel* user) override
    {
        Add("CreateChannel");
        return new FakeVideoChannel(user, r, this);
    }
    void Initialize(UVideoIo*, UDeviceIo*, UAppSharingIo*) override {}
    const char* StartVideoDevice(const void* context, void*, const char* deviceId, int width, int height,
                                 int deviceMode) override
    {
        Add("StartVideoDevice " + Text(deviceId) + " " + std::to_string(width) + "x" + std::to_string(height) +
            " mode=" + std::to_string(deviceMode) + (context ? " ctx" : ""));
        return deviceId;
    }
    void StartLocalVideoEncoder(const void* context, const char* channelId, int coder, bool preview) override
    {
        Add("StartLocalVideoEncoder " + Text(channelId) + " coder=" + std::to_string(coder) + " " +
            std::to_string(preview) + (context ? " ctx" : ""));
    }
    void StartRemoteVideoEncoder(const void*, const char* channelId, int coder) override
    {
        Add("StartRemoteVideoEncoder " + Text(channelId) + " coder=" + std::to_string(coder));
    }
    void StopLocalVideoEncoder(const void* context, const char* channelId, int coder) override
    {
        Add("StopLocalVideoEncoder " + Text(channelId) + " coder=" + std::to_string(coder) + (context ? " ctx" : ""));
    }
    void Close() override {}

    // The closes asked for so far complete, as the channels report them.
    void CompleteCloses()
    {
        std::vector<FakeVideoChannel*> done;
        done.swap(closing);
        for (FakeVideoChannel* c : done) c->user->MediaIoCloseComplete(c);
    }

    Recorder* r;
    std::string prefix;
    UDeviceIo* deviceUser = nullptr;
    UAppSharingIo* sharingUser = nullptr;
    FakeVideoChannel* lastChannel = nullptr;  // the newest channel while it exists
    std::vector<FakeVideoChannel*> closing;   // closed, their completion not reported yet

private:
    void Add(const std::string& e) { r->Add(prefix + e); }
};

inline FakeVideoChannel::FakeVideoChannel(UMediaIoChannel* user, Recorder* r, FakeVideoIo* io)
    : user(user), r(r), io(io)
{
    io->lastChannel = this;
    r->Add("vchannel created");
}

inline FakeVideoChannel::~FakeVideoChannel()
{
    if (io->lastChannel == this) io->lastChannel = nullptr;
    for (FakeVideoChannel*& c : io->closing)
        if (c == this) c = nullptr;
    std::erase(io->closing, nullptr);
    r->Add("vchannel deleted");
}

inline void FakeVideoChannel::Close()
{
    r->Add("vchannel Close");
    io->closing.push_back(this);
}
