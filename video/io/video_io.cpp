#include "video/io/video_io.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "media_io/media_io_settings.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/text/str_dup.h"
#include "video/io/video_io_channel.h"

const u64 logVideoIo = LOG_FLAG_VIDEO;

u64 SteadyNowMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (u64)ts.tv_sec * 1000 + (u64)ts.tv_nsec / 1000000;
}

WebcamHelper::WebcamHelper(const char* id, const char* displayName, unsigned caps)
    : remote(1), deviceId(str_dup(id)), name(str_dup(displayName)), capabilities(caps)
{
}

WebcamHelper::~WebcamHelper()
{
    free(deviceId);
    free(name);
}

const char* WebcamHelper::Id() const { return webcam ? webcam->GetDeviceId() : deviceId; }
const char* WebcamHelper::Name() const { return webcam ? webcam->GetName() : name; }
unsigned WebcamHelper::Capabilities() const { return webcam ? webcam->GetCapabilities() : capabilities; }

VideoSession::VideoSession(int coder, const char* id, bool preview)
    : localCoder(coder), remoteCoder(coder), channelId(str_dup(id)), preview(preview)
{
}

VideoSession::~VideoSession()
{
    free(deviceId);
    free(channelId);
    free(remoteChannelId);
}

VideoIo::VideoIo(IoMux* mux, IInstanceLog* log, MediaIoSettings* settings, const VideoIoParts& parts)
    : mux(mux), log(log), settings(settings), parts(parts),
      state(videoIoStates, VideoIoState::Open, {"VideoIo", this, log, logVideoIo}),
      posts(mux, this, {"VideoIo", this, log, logVideoIo})
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::VideoIo", (void*)this);
    refreshTimer = std::make_unique<ITimer>(mux, this);
    restartTimer = std::make_unique<ITimer>(mux, this);
    if (!(settings && settings->remoteDevices) && parts.createWebcamProvider)
        webcamProvider = parts.createWebcamProvider(mux, this, this, log);
    if (parts.createRenderProvider) renderProvider = parts.createRenderProvider(mux, this, log);
    ReadSelectedDevices();
}

VideoIo::~VideoIo()
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::~VideoIo count=%d,%d", (void*)this, (int)posts.Pending(), 0);
    free(currentApp);
    while (conferenceSamples.first) delete conferenceSamples.first;
    while (webcams.first) delete webcams.first;
    while (applications.first) delete applications.first;
    while (sharedApplications.first) delete sharedApplications.first;
    while (appSharingUsers.first) delete appSharingUsers.first;
    ClearSelectedDevices(selections);
    ClearDeviceIoUsers(deviceIoUsers);
    // What a close that never completed left behind.
    if (session) {
        delete session->localEncoder;
        delete session->closingLocalEncoder;
        delete session->remoteEncoder;
        delete session->closingRemoteEncoder;
        delete session;
    }
    delete sharingEncoder;
    delete closingSharingEncoder;
    for (IMediaEncoder* e : orphanEncoders) delete e;
    delete imageBuffer;
    delete webcamProvider;
    delete renderProvider;
    delete renderStream;
    delete closingRenderStream;
    // Channels are their users'; they only leave the list.
    while (channels.first) channels.first->remove();
}

IMediaEncoder* VideoIo::CreateEncoder(UMediaEncoder* user, int coder)
{
    return parts.createEncoder ? parts.createEncoder(mux, user, log, coder) : nullptr;
}

IMediaDecoder* VideoIo::CreateDecoder(UMediaDecoder* user, int coder)
{
    return parts.createDecoder ? parts.createDecoder(mux, user, log, coder) : nullptr;
}

IVideoIoChannel* VideoIo::CreateChannel(UMediaIoChannel* user)
{
    return new VideoIoChannel(mux, this, user, log);
}

void VideoIo::Initialize(UVideoIo* user, UDeviceIo* deviceUser, UAppSharingIo* sharingUser)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::Initialize %p,%p", (void*)this, (void*)user, (void*)deviceUser);
    videoIoUser = user;
    deviceIoUser = deviceUser;
    appSharingUser = sharingUser;
}

UDeviceIoHelper* VideoIo::AddDeviceIoUser(UDeviceIo* user) { return ::AddDeviceIoUser(deviceIoUsers, user); }

void VideoIo::RemoveDeviceIoUser(UDeviceIo* user)
{
    ::RemoveDeviceIoUser(deviceIoUsers, user);
    TryClose();
}

void VideoIo::AddAppSharingIoUser(UAppSharingIo* user)
{
    for (UAppSharingIoHelper* h = appSharingUsers.first; h; h = h->next)
        if (h->user == user) return;
    appSharingUsers.push_back(new UAppSharingIoHelper(user));
}

void VideoIo::RemoveAppSharingIoUser(UAppSharingIo* user)
{
    for (UAppSharingIoHelper* h = appSharingUsers.first; h; h = h->next) {
        if (h->user != user) continue;
        delete h;
        return;
    }
}

void VideoIo::Close()
{
    int open = 0;
    for (VideoIoChannel* c = channels.first; c; c = c->next) open++;
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::Close imageBuffer=%p ioChannels:%d", (void*)this,
                      (void*)imageBuffer, open);
    if (state.Is(VideoIoState::Closed)) return;
    state.Move(VideoIoState::Closing);
    WriteSelectedDevices();
    refreshTimer->Cancel();
    // Sharing ends with the service, so that the sharing encoder closes before the close completes.
    if (isSharing) UnshareAllApplications(nullptr);
    if (webcamProvider) webcamProvider->Close();
    if (renderProvider) renderProvider->Close();
    if (renderStream) {
        closingRenderStream = renderStream;
        renderStream = nullptr;
        closingRenderStream->Close();
    }
    if (session) {
        CloseEncoder(session->localEncoder, session->closingLocalEncoder);
        CloseEncoder(session->remoteEncoder, session->closingRemoteEncoder);
    }
    if (subscribed && imageBuffer) imageBuffer->UnsubscribeApplications();
    subscribed = false;
    if (imageBuffer) imageBuffer->CloseImageBuffer();
    restartTimer->Cancel();
    restartWebcam = nullptr;
    TryClose();
}

void VideoIo::TryClose()
{
    if (state.Is(VideoIoState::Closing)) posts.Request();
}

bool VideoIo::CloseReady()
{
    int open = 0;
    for (VideoIoChannel* c = channels.first; c; c = c->next) open++;
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::CloseReady session=%p imageBuffer=%p channels:%d remoteUsers=%d",
                      (void*)this, (void*)session, (void*)imageBuffer, open, deviceIoUsers.first != nullptr);
    if (open) return false;
    if (session && (session->localEncoder || session->closingLocalEncoder || session->remoteEncoder ||
                    session->closingRemoteEncoder))
        return false;
    if (sharingEncoder || closingSharingEncoder || !orphanEncoders.empty() || webcamProvider || renderProvider ||
        imageBuffer || closingRenderStream)
        return false;
    // Registered users leave last; the last one leaving lets the close go ahead.
    return !deviceIoUsers.first;
}

void VideoIo::FinalClose()
{
    state.Move(VideoIoState::Closed);
    if (videoIoUser) videoIoUser->CloseVideoIoComplete();
}

void VideoIo::WebcamProviderCloseResult()
{
    int count = 0;
    for (WebcamHelper* w = webcams.first; w; w = w->next) count++;
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::WebcamProviderCloseResult webcams=%d", (void*)this, count);
    delete webcamProvider;
    webcamProvider = nullptr;
    TryClose();
}

void VideoIo::RenderVideoProviderCloseResult()
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::RenderVideoProviderCloseResult", (void*)this);
    delete renderProvider;
    renderProvider = nullptr;
    TryClose();
}

void VideoIo::RenderVideoStreamCloseResult(IRenderVideoStream* stream)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::RenderVideoStreamCloseResult %p,%p,%p state=%s", (void*)this,
                      (void*)stream, (void*)renderStream, (void*)closingRenderStream, state.Name());
    if (stream == closingRenderStream) {
        delete closingRenderStream;
        closingRenderStream = nullptr;
    }
    TryClose();
}

void VideoIo::CloseComplete()
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::CloseComplete imageBuffer=%p", (void*)this, (void*)imageBuffer);
    delete imageBuffer;
    imageBuffer = nullptr;
    TryClose();
}

void VideoIo::TimerOnTimeout(ITimer* timer)
{
    if (timer == refreshTimer.get()) {
        RefreshKeyFrames();
        return;
    }
    if (timer != restartTimer.get()) {
        if (AppSharingApp* app = FindAppByTimer(timer)) Capture(app);
        return;
    }
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::TimerOnTimeout %p", (void*)this, (void*)timer);
    WebcamHelper* camera = nullptr;
    for (WebcamHelper* w = webcams.first; w; w = w->next)
        if (w == restartWebcam) camera = w;
    if (!camera || !camera->webcam) {
        InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::TimerOnTimeout webcam was removed! restartWebcam=%p",
                          (void*)this, (void*)restartWebcam);
        restartWebcam = nullptr;
        return;
    }
    camera->format = camera->webcam->Start((unsigned)camera->width, (unsigned)camera->height,
                                           settings && settings->flag2);
    if (!camera->format) ReportFailed((void*)(uintptr_t)camera->webcam->GetContext(), camera->Id());
}
