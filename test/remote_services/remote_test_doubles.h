#pragma once
// Doubles of what the remote-services host drives: executors that record what reaches them, a
// launcher, a user, and a temporary Documents directory.
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/documents/documents_dir.h"
#include "remote_services/remote_services_if.h"
#include "sdk/common/app_platform/app_service.h"
#include "sdk/common/json/json.h"

struct Recorder {
    std::vector<std::string> events;
    void Add(const std::string& e) { events.push_back(e); }
    std::vector<std::string> Take()
    {
        std::vector<std::string> e;
        e.swap(events);
        return e;
    }
};

// "<name> <mt>", with " pad=<length>" when the message has a "pad" member.
inline std::string MessageEvent(const std::string& name, const char* mt, json_io* msg, u16 base)
{
    std::string e = name + " " + mt;
    const char* pad = msg->get_string(base, "pad");
    if (pad) e += " pad=" + std::to_string(strlen(pad));
    return e;
}

class FakeExecutor : public IRemoteServicesConnection {
public:
    FakeExecutor(const std::string& name, Recorder* r) : name(name), r(r) {}
    void Message(const char* mt, json_io* msg, u16 base) override { r->Add(MessageEvent(name, mt, msg, base)); }
    void RemoteServerConnected(URemoteServicesConnection* c) override
    {
        r->Add(name + (c ? " connected" : " connected without connection"));
    }
    void RemoteServerDisconnected() override { r->Add(name + " disconnected"); }

    std::string name;
    Recorder* r;
};

class FakeUMedia : public IRemoteServicesUMedia {
public:
    FakeUMedia(URemoteServicesMedia* owner, Recorder* r, int id, int callId, MediaType mediaType)
        : owner(owner), r(r), id(id), callId(callId), mediaType(mediaType)
    {
        r->Add(Name() + " created");
    }
    ~FakeUMedia() override { owner->UMediaDeleted(); }
    std::string Name() const
    {
        return "media " + std::to_string(id) + "/" + std::to_string(callId) + "/" + std::to_string(ToInt(mediaType));
    }
    int Id() const override { return id; }
    int CallId() const override { return callId; }
    MediaType Type() const override { return mediaType; }
    void Message(const char* mt, json_io* msg, u16 base) override { r->Add(MessageEvent(Name(), mt, msg, base)); }
    void RemoteServerConnected(URemoteServicesConnection* c) override { r->Add(Name() + " connected"); }
    void RemoteServerDisconnected() override { r->Add(Name() + " disconnected"); }
    void Delete() override
    {
        r->Add(Name() + " deleted");
        delete this;
    }
    void MediaIoRtpSend(const byte* data, size_t len, u32 timestamp, bool flag, bool marker) override
    {
        std::string e = Name() + " rtp " + std::to_string(len) + " ts=" + std::to_string(timestamp);
        for (size_t i = 0; i < len; i++)
            if (data[i] != (byte)(i * 7)) e += " corrupt";
        r->Add(e);
    }
    UMediaIoChannel* ChannelUser() override { return nullptr; }
    bool SetMediaIoChannel(IMediaIoChannel*, int) override { return true; }
    bool HoldsChannel(const IMediaIoChannel*) const override { return false; }
    void CloseMediaIoChannel(IMediaIoChannel*) override {}
    void MediaIoChannelInitialized(IMediaIoChannel*) override {}

    URemoteServicesMedia* owner;
    Recorder* r;
    int id, callId;
    MediaType mediaType;
};

class FakeExecutors : public IRemoteServicesExecutors {
public:
    IRemoteServicesConnection* CreateUAudioIo(URemoteServicesMedia*, IInstanceLog*) override
    {
        return new FakeExecutor("audio", &r);
    }
    IRemoteServicesConnection* CreateUVideoIo(URemoteServicesMedia*, IInstanceLog*) override
    {
        return new FakeExecutor("video", &r);
    }
    IRemoteServicesConnection* CreateURingerIo(URemoteServicesMedia*, IInstanceLog*) override
    {
        return new FakeExecutor("ringer", &r);
    }
    IRemoteServicesUMedia* CreateUMedia(URemoteServicesMedia* owner, URemoteServicesConnection*, int id, int callId,
                                        MediaType mediaType, IInstanceLog*) override
    {
        return new FakeUMedia(owner, &r, id, callId, mediaType);
    }
    Recorder r;
};

class FakeLauncher : public ULauncherApi {
public:
    explicit FakeLauncher(Recorder* r) : r(r) {}
    void Shutdown() override { r->Add("launcher shutdown"); }
    Recorder* r;
};

class FakeUser : public URemoteServices {
public:
    explicit FakeUser(Recorder* r) : r(r) {}
    void RemoteClientConnected() override { r->Add("user client connected"); }
    void RemoteClientDisconnected() override { r->Add("user client disconnected"); }
    void RemoteServerConnected() override { r->Add("user server connected"); }
    void RemoteServerDisconnected() override { r->Add("user server disconnected"); }
    void Message(const char* mt, json_io* msg, u16 base) override
    {
        const char* flags = msg->get_string(msg->get_object(base, "logFlags"), "value");
        r->Add(std::string("user ") + mt + " logFlags=" + (flags ? flags : "-"));
    }
    Recorder* r;
};

// A private Documents directory of the test's own, removed at the end.
class TempDocuments {
public:
    TempDocuments()
    {
        char tmpl[] = "/tmp/hublio-docs-XXXXXX";
        dir = mkdtemp(tmpl);
        SetDocumentsDirectory(dir.c_str());
    }
    ~TempDocuments()
    {
        SetDocumentsDirectory(nullptr);
        std::string cmd = "rm -rf " + dir;
        (void)!system(cmd.c_str());
    }
    std::string dir;
};

// Starts the local and the Citrix instance, as the service host does.
inline void StartInstances(AppService* service)
{
    AppStartArgs args;
    args.appDomain = "";
    args.appName = "remoteServices";
    service->AppStart(&args);
    args.appName = "remoteCitrixServices";
    service->AppStart(&args);
}
