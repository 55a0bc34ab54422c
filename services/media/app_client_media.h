#pragma once
// The media service "medialib": owns the media provider, the DTLS contexts with their
// certificate, and the audio, video and application-sharing device services; serves the
// websocket sessions that a web-server plug-in offers on "/audio", "/video", "/appsharing" and
// "/appsharing/<id>/", and routes the device services' events to the sessions concerned.
// Core thread only.
//
// The query contexts of the sessions are owned here, so that one whose session has gone stays
// valid until the device service answers it.
#include <map>
#include <string>

#include "audio/audioio/audio_io.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/io_handlers.h"
#include "sdk/common/loop/vstd_list.h"
#include "services/media/app_client_media_parts.h"
#include "services/websocket/webserver_plugin.h"

class AppClientMediaSession;
class IMediaProvider;
class ISocketContext;
struct AppStartArgs;
struct MediaIoSettings;

// The owner's interface; nothing in this program calls it.
class IAppClientMedia {
public:
    virtual void SetOptionText1(const char* text) = 0;
    virtual void SetOptionFlag1(bool value) = 0;
    virtual void SetOptionText2(const char* text) = 0;
    virtual void SetOptionText3(const char* text, bool replace) = 0;
    virtual void SetLanguage(const char* code) = 0;
    virtual bool GetOptionFlag2() = 0;
    virtual IVideoIo* GetVideoIo() = 0;
    virtual void RefreshDevices(bool cleanRemote) = 0;
    virtual void SetRemoteDevices(bool value) = 0;
    virtual void SetOptionValue1(unsigned value) = 0;
    virtual void SetOptionValue2(unsigned value) = 0;
    virtual void SetOptionValue3(unsigned value) = 0;
    virtual void SetOptionValue4(unsigned value) = 0;

protected:
    ~IAppClientMedia() = default;
};

struct AppClientMediaProviders {
    ISocketProvider* uds;
    ISocketProvider* udp;
    ISocketProvider* tcp;
    ISocketProvider* tls;
};

class AppClientMedia : public UWebserverPlugin,
                       public IShutdownHandler,
                       public IInstanceLog,
                       public UAudioIo,
                       public UHookDevice,
                       public UVideoIo,
                       public UAppSharingIo,
                       public UDeviceIo,
                       public IAppClientMedia {
public:
    // Session types.
    enum : int {
        AUDIO = 0,
        VIDEO = 1,
        VIDEO_APPSHARING = 2,
        APPSHARING = 3,
        MP4_CONTAINER = 4,
        WEBM_VP8_CONTAINER = 5,
        WEBM_VP9_CONTAINER = 6,
        APPSHARING_CONTAINER = 7,
    };

    // provider: makes the web-server plug-in when start names a web server (none in this
    // program). parts: not owned, used during construction and by the connections.
    AppClientMedia(IoMux* mux, IWebserverPluginProvider* provider, const AppClientMediaProviders& providers,
                   AppStartArgs* start, MediaIoSettings* settings, IAppClientMediaParts* parts);
    ~AppClientMedia() override;

    // UWebserverPlugin
    void WebserverPluginClose(IWebserverPlugin* plugin, int reason, bool closed) override;
    void WebserverPluginHttpListenResult(IWebserverPlugin* plugin, int method, const char* data) override;
    void WebserverWebsocketListenResult(IWebserverPlugin* plugin, const char* path, const char* host,
                                        const char* origin) override;
    // IShutdownHandler
    void Shutdown() override;
    void ShutdownTimeout() override;
    // IInstanceLog
    const char* GetAppName() override { return appName.c_str(); }
    const char* GetAppDomain() override { return appDomain.c_str(); }
    // UAudioIo, UVideoIo, UAppSharingIo
    void CloseAudioIoComplete() override;
    void CloseVideoIoComplete() override;
    void CloseAppSharingIoComplete() override;
    // UDeviceIo
    void MediaIoDeviceAdded(IDeviceIo* io, void* context, const char* deviceId, int deviceType, unsigned capabilities,
                            const char* deviceName, bool selected) override;
    void MediaIoDeviceRemoved(IDeviceIo* io, void* context, const char* deviceId) override;
    void MediaIoDeviceFailed(IDeviceIo* io, void* context, const char* deviceId) override;
    void MediaIoQueryDevicesResult(IDeviceIo* io, void* context) override;
    // UHookDevice
    void HookDeviceMsg(IAudioIo* io, const char* deviceId, const char* msg) override;
    void HookKeyReceived(IAudioIo* io, const char* deviceId, u8 key) override;
    // UAppSharingIo
    void AddAppSharingApplication(unsigned id, const char* name, const char* description, const char* hwId,
                                  const char* icon, const char* thumbnail, bool isDesktop) override;
    void RemoveAppSharingApplication(unsigned id) override;
    void UpdateAppSharingApplication(unsigned id, const char* name, const char* description, const char* hwId,
                                     const char* icon, const char* thumbnail) override;
    void MediaIoAppSharingContainerSend(const void* data, size_t length, unsigned flags, void* context, bool local,
                                        int type) override;
    void RequestAppSharingControl(unsigned userId) override;
    // IAppClientMedia
    void SetOptionText1(const char* text) override;
    void SetOptionFlag1(bool value) override;
    void SetOptionText2(const char* text) override;
    void SetOptionText3(const char* text, bool replace) override;
    void SetLanguage(const char* code) override;
    bool GetOptionFlag2() override;
    IVideoIo* GetVideoIo() override { return videoIo; }
    void RefreshDevices(bool cleanRemote) override;
    void SetRemoteDevices(bool value) override;
    void SetOptionValue1(unsigned value) override;
    void SetOptionValue2(unsigned value) override;
    void SetOptionValue3(unsigned value) override;
    void SetOptionValue4(unsigned value) override;

    // For the sessions.
    void RemoveSession(AppClientMediaSession* session);
    AppClientMediaSession* FindSessionByChannelId(const char* channelId, int type);
    AppClientMediaSession* FindSessionByContext(void* context, int type, bool local);
    const char* Password() const { return hasPassword ? password.c_str() : nullptr; }
    IWebserverPlugin* Plugin() { return plugin; }
    IAppClientMediaParts* Parts() { return parts; }
    IAudioIo* AudioIo() { return audioIo; }
    IAppSharingIo* AppSharingIo() { return appSharingIo; }
    // A query context of session; owned here. Release hands it back: it is deleted once no query
    // made with it is unanswered, and answers that come later still reach its session while that
    // lives.
    QueryContext* NewQueryContext(AppClientMediaSession* session, const char* src, const char* app);
    void QueryStarted(QueryContext* context);
    void ReleaseQueryContext(QueryContext* context);

private:
    struct QueryState {
        int pending = 0;
        bool released = false;
    };
    void Stop();
    AppClientMediaSession* NewSession(IDeviceIo* io, ISocketContext* context, int type, const char* id);
    void InitializeAudioIo();
    void InitializeVideoIo();
    void InitializeAppSharingIo();
    // The session an event with context addresses: null for every session of the device
    // service; *none when the context is not one of a live session.
    AppClientMediaSession* ContextSession(void* context, bool* none);
    const char* ContextSrc(void* context);
    template <class Build> void Send(IDeviceIo* io, void* context, Build build);
    template <class Build> void SendToTypes(int type1, int type2, Build build);
    void SendDevice(const char* mt, IDeviceIo* io, void* context, const char* deviceId);
    void SendApplication(const char* mt, unsigned id, const char* name, const char* description, const char* hwId,
                         const char* icon, const char* thumbnail, const bool* isDesktop);

    IoMux* mux;
    IAudioPhone* audioPhone = nullptr;
    IAudioIo* audioIo = nullptr;
    bool audioInitialized = false;
    IVideoIo* videoIo = nullptr;
    bool videoInitialized = false;
    IAppSharingIo* appSharingIo = nullptr;
    bool appSharingInitialized = false;
    IMediaProvider* mediaProvider = nullptr;
    AppClientMediaProviders providers;
    ISocketContext* dtlsContext = nullptr;
    ISocketContext* dtlsSrtpContext = nullptr;
    std::string appName, appDomain, password;
    bool hasPassword;
    vstd::list<AppClientMediaSession> sessions;
    MediaIoSettings* settings;
    bool stopping = false, audioClosing = false, videoClosing = false, appSharingClosing = false;
    IWebserverPlugin* plugin = nullptr;
    IAppClientMediaParts* parts;
    std::map<QueryContext*, QueryState> queries;
};
