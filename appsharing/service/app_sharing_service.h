#pragma once
// The application-sharing service as its sharing channels see it (AppSharingService), and a
// sharing channel as the service sees it (SharingChannel). The service keeps the channels of
// every conference, gives out the session ids, owns the capture engine and the shared
// pictures, and hands what a channel receives to the web client's container and the relay.
// Event-loop thread only.
#include <cstddef>

#include "appsharing/relay/conference_relay.h"
#include "appsharing/remote_control/remote_control.h"
#include "media_io/app_sharing_io_if.h"
#include "sdk/common/base/types.h"

class IScreenBuffer;
struct MediaIoSettings;

// The settings the service and its channels read; the defaults stand when there is no record.
struct SharingSettings {
    unsigned captureMs = 67;
    unsigned bitrate = 500;  // kbit/s
    unsigned waitingMsForAck = 200;
    bool phoneLoad = false;
};
SharingSettings ReadSharingSettings(const MediaIoSettings* settings);

// The web client's container type of sharing channels.
constexpr int sharingContainerType = 7;

class SharingChannel : public IRelayChannel {
public:
    virtual const char* ChannelId() = 0;
    virtual int Coder() = 0;
    virtual void CreateScreenSink(u32 appId, u8 sessionId, const char* name, const char* description, IScreenBuffer* screenBuffer,
                                  unsigned bitrate, unsigned waitingMsForAck, const char* sender) = 0;
    virtual void RemoveScreenSink(IScreenBuffer* screenBuffer) = 0;
    virtual void CreateRemoteControlSession(u32 appId, u8 sessionId, const char* name, const char* description, const char* sender) = 0;
    virtual void RemoveRemoteControlSession(u32 appId) = 0;
    virtual void MousePosition(int x, int y, int cursorType, u32 appId) = 0;
    virtual void UpdateResolution(u32 width, u32 height, u32 appId) = 0;
    virtual void SendClipboardUpdate(const byte* data, size_t len) = 0;
    // A message of the web client; byte 1 names the session by its service-wide id.
    virtual void SignalingMessage(byte* msg, size_t len) = 0;
    // Whether the channel holds id as the local id of a peer's session or as a forwarding id.
    virtual bool UsesSessionId(u8 id) = 0;

protected:
    ~SharingChannel() = default;
};

class AppSharingService : public IAppSharingIo {
public:
    static AppSharingService* From(IAppSharingIo* io) { return static_cast<AppSharingService*>(io); }

    virtual void AddChannel(SharingChannel* channel) = 0;
    virtual void RemoveChannel(SharingChannel* channel) = 0;
    virtual void SetParticipantName(const char* name) = 0;
    // The web client's container waiting for channelId is now the context's.
    virtual void CheckRemoteContainers(const void* context, const char* channelId, int type) = 0;
    // A received message for the web client's container of the channel.
    virtual void SctpRecv(SharingChannel* channel, const byte* data, size_t len) = 0;
    virtual void ForceCapture(u8 sessionId) = 0;
    // Where the shared application of the session lies; false when it has no known place.
    virtual bool GetWindowPosition(u8 sessionId, SharedWindow* window) = 0;
    virtual void RxClipboardUpdate(const byte* data, size_t len) = 0;
    virtual void ForwardSctpAck(SharingChannel* channel, u32 tag) = 0;
    virtual void Conference(SharingChannel* channel, const byte* msg, size_t len) = 0;
    // The next session id, 0-127, that no shared application, peer session or forwarding
    // session holds (ids in use are skipped, so that the owner bit never decides); noSessionId
    // while all 128 are held.
    virtual int NextSessionId() = 0;
    virtual bool Sharing() = 0;
    // Requests to the capture engine for an application this side shares.
    virtual void RepairArea(u32 appId, int x, int y, int width, int height) = 0;
    virtual void NewPicture(u32 appId) = 0;
    virtual void BeforeRemoteMouseMove() = 0;
    virtual const SharingSettings& Settings() = 0;
    // Null without a record.
    virtual MediaIoSettings* SettingsRecord() = 0;
};

// The service for the media service: Initialize, then channels are made on it.
IAppSharingIo* CreateAppSharingService(IoMux* iomux, IInstanceLog* log, MediaIoSettings* settings);
