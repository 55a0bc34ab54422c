#pragma once
// One websocket session of the media service: per device kind (audio, video, application
// sharing) or per viewed share. Over the app websocket protocol it serves media channels
// (MediaConnection), device lists, selections and starts, hook devices and keys, mute, tones,
// DTMF and the loop test, and carries the device events the service routes to it. A
// sharing-container session also carries sharing data as binary frames.
#include <string>
#include <vector>

#include "audio/audioio/dual_tone.h"
#include "media/media_endpoint.h"
#include "sdk/common/loop/vstd_list.h"
#include "services/media/app_client_media.h"
#include "services/websocket/app_websocket.h"

class MediaConnection;

class AppClientMediaSession : public AppWebsocket,
                              public UMediaContainer,
                              public vstd::listElement<AppClientMediaSession> {
public:
    AppClientMediaSession(AppClientMedia* service, IoMux* mux, IMediaProvider* mediaProvider,
                          const AppClientMediaProviders& providers, ISocketContext* socketContext, IDeviceIo* deviceIo,
                          int type, const char* id, bool local, MediaIoSettings* settings);
    ~AppClientMediaSession() override;

    // AppWebsocket
    const char* LoginPassword() override;
    bool AppWebsocketLoginComplete(json_io& msg, u16 infoBase) override { return true; }
    void AppWebsocketMessage(json_io& msg, u16 base, const char* mt, const char* src) override;
    void AppWebsocketBinaryMessage(const void* data, size_t length) override;
    void AppWebsocketClosed() override;
    void AppWebsocketSendResult() override {}
    // UMediaContainer
    void ContainerSample(const byte* data, u32 len) override;

    // The first connection not releasing with that channel id, stream kind and type.
    MediaConnection* GetConnectionByChannelID(const char* channel, int streamKind, int type);
    // Called by a connection's destructor.
    void RemoveConnection(MediaConnection* connection);

    IDeviceIo* DeviceIo() const { return deviceIo; }
    int Type() const { return type; }
    bool Local() const { return local; }
    IMediaContainer* Container() const { return container; }
    AppClientMedia* Service() const { return service; }

    static const char* TypeName(int type);

private:
    struct StartedDevice {
        std::string device;
        int count;
    };
    // Counts a further start of device by this session, or lists it; true when it is new.
    static bool NoteStarted(std::vector<StartedDevice>& list, const char* device);
    // Removes the entry of device; false when this session did not start it.
    static bool TakeStarted(std::vector<StartedDevice>& list, const char* device);
    void AllocChannel(json_io& msg, u16 base, const char* channel);
    void StartDevice(json_io& msg, u16 base);
    void StopDevice(const char* device);
    void StartHookDevice(const char* device);
    void StopHookDevice(const char* device);
    // The requests served by the audio service; false when the session has none.
    bool AudioRequest(json_io& msg, u16 base, const char* mt);
    void StartDualTones(json_io& msg, u16 base);
    void StartTone(json_io& msg, u16 base);
    void SendDtmf(json_io& msg, u16 base);
    IAudioIo* Audio();

    IMediaProvider* mediaProvider;
    IoMux* mux;
    const int type;
    MediaIoSettings* settings;
    char* pbx = nullptr;
    bool closed = false;
    AppClientMediaProviders providers;
    ISocketContext* socketContext;
    std::vector<StartedDevice> devices;
    std::vector<StartedDevice> hookDevices;
    vstd::list<MediaConnection> connections;
    std::vector<DualTone> tones;
    IMediaContainer* container = nullptr;
    char* id = nullptr;
    const bool local;
    QueryContext* queryContext = nullptr;
    IDeviceIo* deviceIo;
    AppClientMedia* service;
};
