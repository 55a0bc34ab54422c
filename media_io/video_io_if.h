#pragma once
// The video device service as the media service, its sessions and its connections use it: the
// service (IVideoIo), its owner's callback (UVideoIo), its coded channel (IVideoIoChannel), the
// listener of its device selections and the remote-services sink of its sharing video.
#include "media_io/device_io.h"
#include "media_io/media_io_channel.h"

class IInstanceLog;
class IMediaEncoder;
class IoMux;
class UAppSharingIo;
struct MediaIoSettings;

// Connection types of a video channel.
enum VideoConnType {
    VIDEO_CONN_REMOTE_RTP = 0,             // the video stream with a call peer
    VIDEO_CONN_REMOTE_VIDEO_STREAM = 1,    // a copy of a peer's stream for the remote-services side
    VIDEO_CONN_LOCAL_VIDEO_STREAM = 2,     // the local camera's stream for the remote-services side
    VIDEO_CONN_LOCAL_SHARING_STREAM = 3,   // shared-application video
};

class UVideoIo {
public:
    // The service has closed; the owner may delete it.
    virtual void CloseVideoIoComplete() = 0;

protected:
    ~UVideoIo() = default;
};

// Told about the camera selections of the applications. Every operation defaults to nothing.
class UVideoIoSelection {
public:
    // A selection of deviceId for app was stored.
    virtual void DeviceSelected(const char* app, const char* deviceId) {}
    // A device list report has ended.
    virtual void DeviceListDelivered() {}
    virtual void DeviceChanged(const char* app, const char* deviceId) {}
    // A selected camera of the remote-services peer was dropped.
    virtual void SelectedDeviceRemoved(const char* deviceId) {}

protected:
    ~UVideoIoSelection() = default;
};

// The remote-services side's sink of shared-application video.
class URemoteMediaAppSharing {
public:
    // One coded frame to forward, valid during the call.
    virtual void EncodeResult(IMediaEncoder* encoder, const void* data, int len, u32 timestamp, u32 duration) = 0;
    virtual void RemoteShareApplication() = 0;
    virtual void RemoteUnshareApplication() = 0;
    virtual void ShareApplication(unsigned id) = 0;
    virtual void UnshareApplication(unsigned id) = 0;

protected:
    ~URemoteMediaAppSharing() = default;
};

class IVideoIoChannel : public IMediaIoChannel {
public:
    // coder: a codec number; connType: a VideoConnType.
    virtual void Initialize(const void* context, const char* channelId, int coder, int connType,
                            bool remoteServices) = 0;
};

class IVideoIo : public IDeviceIo {
public:
    virtual ~IVideoIo() {}
    // A new, unopened channel for one call; its user deletes it after MediaIoCloseComplete.
    virtual IVideoIoChannel* CreateChannel(UMediaIoChannel* user) = 0;
    // The three users are kept without ownership.
    virtual void Initialize(UVideoIo* user, UDeviceIo* deviceIoUser, UAppSharingIo* appSharingUser) = 0;
    // The started camera's id; null when nothing started.
    virtual const char* StartVideoDevice(const void* context, void* reportContext, const char* deviceId, int width,
                                         int height, int deviceMode) = 0;
    virtual void StartLocalVideoEncoder(const void* context, const char* channelId, int coder, bool preview) = 0;
    virtual void StartRemoteVideoEncoder(const void* context, const char* channelId, int coder) = 0;
    virtual void StopLocalVideoEncoder(const void* context, const char* channelId, int coder) = 0;
    // UVideoIo::CloseVideoIoComplete follows.
    virtual void Close() = 0;
    // Not owned; null to stop the reports.
    virtual void SetSelectionObserver(UVideoIoSelection* observer) {}
    virtual void SetRemoteMediaAppSharing(URemoteMediaAppSharing* sink) {}
};
