#pragma once
// The video device service (VideoIo): the cameras with the applications' selections
// (video_io_devices.cpp, video_io_selections.cpp), the local video session with its encoders and
// the routing of video among the open channels (video_io_media.cpp, video_io_routing.cpp), and
// shared applications sent as video (video_io_sharing.cpp). Core thread.
#include <memory>
#include <vector>

#include "media/media_names.h"
#include "media_io/app_sharing_io_if.h"
#include "media_io/image_buffer_if.h"
#include "media_io/media_coder_if.h"
#include "media_io/render_video.h"
#include "media_io/selected_device_io.h"
#include "media_io/video_format.h"
#include "media_io/video_io_if.h"
#include "sdk/common/loop/posted_calls.h"
#include "video/io/render_video_provider.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/loop/vstd_list.h"
#include "sdk/common/state/state_machine.h"
#include "video/camera/webcam.h"
#include "video/io/capture_clock.h"

class VideoIoChannel;

extern const u64 logVideoIo;

// The objects VideoIo makes of other parts; tests hand doubles.
struct VideoIoParts {
    IWebcamProvider* (*createWebcamProvider)(IoMux* mux, UWebcamProvider* user, UWebcam* sampleUser,
                                             IInstanceLog* log);
    IMediaEncoder* (*createEncoder)(IoMux* mux, UMediaEncoder* user, IInstanceLog* log, int coder);
    IMediaDecoder* (*createDecoder)(IoMux* mux, UMediaDecoder* user, IInstanceLog* log, int coder);
    IImageBuffer* (*createImageBuffer)(IoMux* mux, UImageBuffer* user, IInstanceLog* log,
                                       const ImageBufferConfig* config);
    IRenderVideoProvider* (*createRenderProvider)(IoMux* mux, URenderVideoProvider* user, IInstanceLog* log);
    // Milliseconds of a steady clock, for the pacing of captures.
    u64 (*nowMs)();
};

// The system's steady clock in milliseconds.
u64 SteadyNowMs();

// One camera of the list: a local webcam of the provider or one mirrored from the remote peer.
class WebcamHelper : public vstd::listElement<WebcamHelper> {
public:
    explicit WebcamHelper(IWebcam* webcam) : webcam(webcam) {}
    WebcamHelper(const char* deviceId, const char* name, unsigned capabilities);
    ~WebcamHelper() override;

    const char* Id() const;
    const char* Name() const;
    unsigned Capabilities() const;
    bool Running() const { return format != nullptr; }

    u8 reportPending = 1;
    u8 remote = 0;
    u8 selected = 0;
    i32 width = 0, height = 0;
    i32 retries = 0;
    IWebcam* webcam = nullptr;            // not owned (the provider's)
    std::unique_ptr<VideoFormat> format;  // the start format while the camera runs
    char* deviceId = nullptr;             // remote cameras
    char* name = nullptr;
    u32 capabilities = 0;
};

// The local video: the camera used and the encoders of its stream.
struct VideoSession {
    VideoSession(int coder, const char* channelId, bool preview);
    ~VideoSession();

    IMediaEncoder* localEncoder = nullptr;
    IMediaEncoder* closingLocalEncoder = nullptr;
    IMediaEncoder* remoteEncoder = nullptr;
    IMediaEncoder* closingRemoteEncoder = nullptr;
    int localCoder, remoteCoder;
    char* deviceId = nullptr;
    char* channelId = nullptr;
    char* remoteChannelId = nullptr;
    bool localEncoderReady = false;
    bool preview;
    int deviceMode = 0;
};

// The last decoded picture of a conference participant.
class ConferenceSample : public vstd::listElement<ConferenceSample> {
public:
    VideoIoChannel* channel;
    std::vector<byte> data;
    u32 timestamp, duration;
    VideoFormat format;
};

// One shareable application of the image buffer or of the remote peer.
class AppSharingApp : public vstd::listElement<AppSharingApp> {
public:
    AppSharingApp(u32 id, const char* name, const char* description, const char* hwId, const char* icon,
                  const char* thumbnail, u64 handle, bool isDesktop, bool remote);
    ~AppSharingApp() override;
    void Update(const char* name, const char* description, const char* hwId, const char* icon,
                const char* thumbnail);
    AppSharingApp* Copy(void* context) const;

    u32 id;
    void* context = nullptr;
    u64 handle;
    char* name = nullptr;
    char* description = nullptr;
    char* hwId = nullptr;
    std::vector<u16> nameUcs2, descriptionUcs2;
    char* icon = nullptr;
    char* thumbnail = nullptr;
    std::unique_ptr<ITimer> timer;
    u64 lastCapture = 0;
    u8 isDesktop;
    u8 remote;
};

class UAppSharingIoHelper : public vstd::listElement<UAppSharingIoHelper> {
public:
    explicit UAppSharingIoHelper(UAppSharingIo* user) : user(user) {}
    UAppSharingIo* const user;  // not owned
};

// Closing waits for the channels to leave, the parts to close and the registered users to go;
// Closed has answered CloseVideoIoComplete.
enum class VideoIoState { Open, Closing, Closed, Count };

constexpr StateTable<VideoIoState> videoIoStates = {
    {VideoIoState::Open, "Open", {VideoIoState::Closing}},
    {VideoIoState::Closing, "Closing", {VideoIoState::Closed}},
    {VideoIoState::Closed, "Closed", {}},
};

class VideoIo : public IVideoIo,
                public UImageBuffer,
                private UPostedCalls,
                public UWebcam,
                public UWebcamProvider,
                public UMediaEncoder,
                public URenderVideoStream,
                public URenderVideoProvider,
                public UTimer {
public:
    static constexpr int kRemoteAppIdOffset = 1024;

    // The media service's parts (AppClientMediaParts) make it with the program's parts.
    VideoIo(IoMux* mux, IInstanceLog* log, MediaIoSettings* settings, const VideoIoParts& parts);
    ~VideoIo() override;

    // IDeviceIo
    void QueryDevices(void* context) override;
    void CleanRemoteDevices() override;
    const char* StartDevice(void*, void*, const char*, int) override { return nullptr; }
    void StopDevice(void* context, const char* deviceId) override;
    void SelectDevice(const char* app, const char* deviceId) override;
    void ChangeDevice(const char* app, const char* deviceId) override;
    const char* GetDeviceIo(const char* app) override;
    void SubscribeApplications() override;
    void UnsubscribeApplications() override;
    void ShareApplication(void* context, unsigned id) override;
    void UnshareApplication(void* context, unsigned id) override;
    void RemoteShareApplication() override { isSharing++; }
    void RemoteUnshareApplication() override
    {
        if (isSharing > 0) isSharing--;
    }
    void RemoteVideoPriority(void* context, const char* channelId, bool on) override;
    void UnshareAllApplications(void* context) override;
    void RemoteMediaIoDeviceAdded(const char* deviceId, int deviceType, unsigned capabilities,
                                  const char* deviceName) override;
    void RemoteMediaIoDeviceRemoved(const char* deviceId) override;
    void RemoteMediaIoDeviceFailed(const char* deviceId) override;
    void RemoteMediaIoQueryDevicesResult() override { WebcamQueryResult(nullptr); }
    UDeviceIoHelper* AddDeviceIoUser(UDeviceIo* user) override;
    void RemoveDeviceIoUser(UDeviceIo* user) override;
    void AddAppSharingIoUser(UAppSharingIo* user) override;
    void RemoveAppSharingIoUser(UAppSharingIo* user) override;
    void RemoteAddAppSharingApplication(unsigned id, const char* name, const char* description, const char* icon,
                                        const char* thumbnail, bool isDesktop) override;
    void RemoteRemoveAppSharingApplication(unsigned id) override;

    // IVideoIo
    IVideoIoChannel* CreateChannel(UMediaIoChannel* user) override;
    void Initialize(UVideoIo* user, UDeviceIo* deviceIoUser, UAppSharingIo* appSharingUser) override;
    const char* StartVideoDevice(const void* context, void* reportContext, const char* deviceId, int width,
                                 int height, int deviceMode) override;
    void StartLocalVideoEncoder(const void* context, const char* channelId, int coder, bool preview) override;
    void StartRemoteVideoEncoder(const void* context, const char* channelId, int coder) override;
    void StopLocalVideoEncoder(const void* context, const char* channelId, int coder) override;
    void Close() override;
    void SetSelectionObserver(UVideoIoSelection* observer) override { selectionObserver = observer; }
    void SetRemoteMediaAppSharing(URemoteMediaAppSharing* sink) override { remoteMediaAppSharing = sink; }

    // UImageBuffer
    void Add(u32 id, const char* name, const char* description, const char* hwId, const char* icon,
             const char* thumbnail, u64 handle, bool isDesktop) override;
    void Update(u32 id, const char* name, const char* description, const char* hwId, const char* icon,
                const char* thumbnail) override;
    void Remove(u32 id) override;
    void ResetApplications() override;
    void CloseComplete() override;
    void ImageBufferSample(u32 appId, const byte* data, u32 len, u32 width, u32 height, u32 timestamp,
                           u32 duration) override;

    // UWebcam
    void WebcamStarted(IWebcam*) override {}
    void WebcamSample(IWebcam* webcam, const void* data, unsigned len, unsigned timestamp, unsigned duration,
                      const VideoFormat* format) override;

    // UWebcamProvider
    void WebcamLost(IWebcam* webcam, void* context) override;
    void WebcamFailed(IWebcam* webcam, void* context) override;
    void WebcamAdded(IWebcam* webcam, void* context) override;
    void WebcamQueryResult(void* context) override;
    void WebcamClosed(IWebcam* webcam) override;
    void WebcamProviderCloseResult() override;

    // UMediaEncoder
    void EncodeResult(IMediaEncoder* encoder, const void* data, int len, u32 timestamp, u32 duration) override;
    void MediaEncoderCloseResult(IMediaEncoder* encoder) override;

    // URenderVideoStream, URenderVideoProvider
    void RenderVideoStreamCloseResult(IRenderVideoStream* stream) override;
    void RenderVideoProviderCloseResult() override;

    // UTimer
    void TimerOnTimeout(ITimer* timer) override;

    // Called by the channels.
    void Add(VideoIoChannel* channel);
    void Remove(VideoIoChannel* channel);
    void RtpRecv(VideoIoChannel* channel, const u8* data, size_t len, u32 timestamp, int seqDiff, bool marker);
    void ConferenceSample(VideoIoChannel* channel, const void* data, int len, u32 timestamp, u32 duration,
                          const VideoFormat* format);
    void Transcode(VideoIoChannel* channel, const void* data, int len, u32 timestamp, u32 duration,
                   const VideoFormat* format);
    void FullIntraRequest(VideoIoChannel* channel);
    // When the camera picture of this timestamp was taken (wall ms); now for other pictures.
    u64 CaptureTime(u32 cameraTimestamp, u64 now) const { return captureClock.TakenAt(cameraTimestamp, now); }
    bool Sharing() const { return isSharing != 0; }
    IMediaEncoder* SharingEncoder() const { return sharingEncoder; }
    IRenderVideoProvider* RenderProvider() const { return renderProvider; }
    IMediaEncoder* CreateEncoder(UMediaEncoder* user, int coder);
    IMediaDecoder* CreateDecoder(UMediaDecoder* user, int coder);

    // For tests: the state a test checks.
    const vstd::list<WebcamHelper>& Webcams() const { return webcams; }
    const vstd::list<SelectedDeviceIo>& Selections() const { return selections; }
    const VideoSession* Session() const { return session; }
    int RemoteVideoPriorityCount() const { return remoteVideoPriorityCount; }
    bool RemoteVideoRunning() const { return remoteVideoRunning; }
    unsigned SharingCount() const { return isSharing; }
    const VideoFormat& SharingFormat() const { return sharingFormat; }

private:
    WebcamHelper* FindWebcam(IWebcam* webcam) const;
    WebcamHelper* FindLocal(const char* id) const;
    WebcamHelper* FindRemote(const char* id) const;
    WebcamHelper* FindDevice(const char* id) const;
    WebcamHelper* FirstRunning() const;
    void ReadSelectedDevices();
    void WriteSelectedDevices();
    void ReportAdded(void* context, const WebcamHelper* camera, bool allUsers);
    void ReportRemoved(void* context, const char* id, bool allUsers);
    void ReportFailed(void* context, const char* id);
    void DeleteLocalWebcams();
    void RemoveRemoteCamera(WebcamHelper* camera, const char* caller, bool tellObserver);
    void CancelRestart();
    void StartCameraSession(WebcamHelper* camera, int deviceMode);
    void StartPendingRemoteEncoder(WebcamHelper* camera);
    void NewLocalEncoder();
    void AskPreviewStream();
    void RefreshKeyFrames();
    void EncodeLocal(WebcamHelper* camera, const void* data, unsigned len, unsigned timestamp, unsigned duration,
                     const VideoFormat* f);
    void CloseEncoder(IMediaEncoder*& encoder, IMediaEncoder*& closing);
    void DeleteSession();
    void DeleteSample(VideoIoChannel* channel);
    void AnnounceApp(const AppSharingApp* app);
    void AnnounceRemoved(u32 id, bool toMainUser);
    AppSharingApp* FindApp(const vstd::list<AppSharingApp>& list, u32 id) const;
    AppSharingApp* FindAppByTimer(ITimer* timer) const;
    void Capture(AppSharingApp* app);
    bool RemoteSharingSink() const;
    void UnsharingEnded();
    // A part, a channel or a user left: the close goes ahead, from a later pass, once all have.
    void TryClose();
    // UPostedCalls: nothing is posted but the close.
    void PostedCall(unsigned) override {}
    bool CloseReady() override;
    void FinalClose() override;

    IoMux* const mux;
    IInstanceLog* const log;
    MediaIoSettings* const settings;
    const VideoIoParts parts;

    UDeviceIo* deviceIoUser = nullptr;
    UVideoIo* videoIoUser = nullptr;
    UAppSharingIo* appSharingUser = nullptr;
    UVideoIoSelection* selectionObserver = nullptr;
    IRenderVideoProvider* renderProvider = nullptr;
    IRenderVideoStream* renderStream = nullptr;
    IRenderVideoStream* closingRenderStream = nullptr;
    IWebcamProvider* webcamProvider = nullptr;
    URemoteMediaAppSharing* remoteMediaAppSharing = nullptr;
    VideoSession* session = nullptr;
    // Encoders closing that no field holds any more (their session is gone or replaced them).
    std::vector<IMediaEncoder*> orphanEncoders;
    vstd::list<::ConferenceSample> conferenceSamples;
    CaptureClock captureClock;
    vstd::list<WebcamHelper> webcams;
    vstd::list<VideoIoChannel> channels;
    StateMachine<VideoIoState> state;
    PostedCalls posts;
    std::unique_ptr<ITimer> refreshTimer;
    std::unique_ptr<ITimer> restartTimer;
    WebcamHelper* restartWebcam = nullptr;

    // Application sharing.
    vstd::list<AppSharingApp> applications;
    vstd::list<AppSharingApp> sharedApplications;
    bool subscribed = false;
    IImageBuffer* imageBuffer = nullptr;
    IMediaEncoder* sharingEncoder = nullptr;
    IMediaEncoder* closingSharingEncoder = nullptr;
    VideoFormat sharingFormat = {};
    u32 isSharing = 0;

    int remoteVideoPriorityCount = 0;
    int pendingRemoteCoder = 0;
    int currentCoder = CODEC_VP8;
    bool remoteVideoRunning = false;

    vstd::list<SelectedDeviceIo> selections;
    char* currentApp = nullptr;
    bool selectedRemoved = false;
    bool ignoreSelectDevice = false;
    vstd::list<UDeviceIoHelper> deviceIoUsers;
    vstd::list<UAppSharingIoHelper> appSharingUsers;
};
