// VideoIo: shared applications sent as video. The image buffer lists what can be shared and
// captures a shared application as I420 pictures, which the sharing encoder codes for every
// channel in place of the camera.
#include <cstdlib>
#include <cstring>

#include "media/media_names.h"
#include "media_io/media_io_settings.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/text/str_dup.h"
#include "video/io/video_io.h"
#include "video/io/video_io_channel.h"

namespace {

constexpr unsigned kFirstCaptureMs = 500;
constexpr unsigned kCaptureMsWithoutSettings = 50;
constexpr u64 kRecaptureAfterMs = 51;
constexpr int kCaptureCoder = CODEC_VIDEO_CODER;

std::vector<u16> Widened(const char* s)
{
    std::vector<u16> out;
    for (; s && *s; s++) out.push_back((u8)*s);
    out.push_back(0);
    return out;
}

const char* Text(const char* s) { return s ? s : "-"; }

}  // namespace

AppSharingApp::AppSharingApp(u32 id, const char* name, const char* description, const char* hwId, const char* icon,
                             const char* thumbnail, u64 handle, bool isDesktop, bool remote)
    : id(id), handle(handle), isDesktop(isDesktop ? 1 : 0), remote(remote ? 1 : 0)
{
    Update(name, description, hwId, icon, thumbnail);
}

AppSharingApp::~AppSharingApp()
{
    free(name);
    free(description);
    free(hwId);
    free(icon);
    free(thumbnail);
}

void AppSharingApp::Update(const char* newName, const char* newDescription, const char* newHwId, const char* newIcon,
                           const char* newThumbnail)
{
    auto replace = [](char** field, const char* text) {
        char* copy = str_dup(text);
        free(*field);
        *field = copy;
    };
    replace(&name, newName);
    replace(&description, newDescription);
    replace(&hwId, newHwId);
    replace(&icon, newIcon);
    replace(&thumbnail, newThumbnail);
    nameUcs2 = Widened(name);
    descriptionUcs2 = Widened(description);
}

AppSharingApp* AppSharingApp::Copy(void* ctx) const
{
    AppSharingApp* copy = new AppSharingApp(id, name, description, hwId, icon, thumbnail, handle, isDesktop, remote);
    copy->context = ctx;
    return copy;
}

AppSharingApp* VideoIo::FindApp(const vstd::list<AppSharingApp>& list, u32 id) const
{
    for (AppSharingApp* a = list.first; a; a = a->next)
        if (a->id == id) return a;
    return nullptr;
}

AppSharingApp* VideoIo::FindAppByTimer(ITimer* timer) const
{
    for (AppSharingApp* a = sharedApplications.first; a; a = a->next)
        if (a->timer.get() == timer) return a;
    return nullptr;
}

bool VideoIo::RemoteSharingSink() const { return remoteMediaAppSharing && settings && settings->remoteDevices; }

void VideoIo::AnnounceApp(const AppSharingApp* a)
{
    if (appSharingUser)
        appSharingUser->AddAppSharingApplication(a->id, a->name, a->description, a->hwId, a->icon, a->thumbnail,
                                                 a->isDesktop);
    for (UAppSharingIoHelper* h = appSharingUsers.first; h; h = h->next)
        h->user->AddAppSharingApplication(a->id, a->name, a->description, a->hwId, a->icon, a->thumbnail,
                                          a->isDesktop);
}

void VideoIo::AnnounceRemoved(u32 id, bool toMainUser)
{
    if (toMainUser && appSharingUser) appSharingUser->RemoveAppSharingApplication(id);
    for (UAppSharingIoHelper* h = appSharingUsers.first; h; h = h->next) h->user->RemoveAppSharingApplication(id);
}

void VideoIo::SubscribeApplications()
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::SubscribeApplications %d", (void*)this, subscribed);
    if (subscribed) {
        for (AppSharingApp* a = applications.first; a; a = a->next) AnnounceApp(a);
        return;
    }
    if (!imageBuffer) {
        if (settings) settings->screenCapture = 1;
        ImageBufferConfig config;
        config.videoMode = 1;
        if (settings) config.languageIndex = (int)settings->languageIndex;
        imageBuffer = parts.createImageBuffer ? parts.createImageBuffer(mux, this, log, &config) : nullptr;
        if (!imageBuffer) return;
    }
    subscribed = true;
    imageBuffer->SubscribeApplications();
}

void VideoIo::UnsubscribeApplications()
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::UnsubscribeApplications %d", (void*)this, subscribed);
    if (subscribed && imageBuffer) imageBuffer->UnsubscribeApplications();
    subscribed = false;
}

void VideoIo::Add(u32 id, const char* name, const char* description, const char* hwId, const char* icon,
                  const char* thumbnail, u64 handle, bool isDesktop)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::Add(%d) %d (%s,%d) hwId=%s handle=%x isDesktop=%d", (void*)this,
                      subscribed, (int)id, Text(name), 0, Text(hwId), (unsigned)handle, isDesktop);
    if (!subscribed) return;
    AppSharingApp* a = new AppSharingApp(id, name, description, hwId, icon, thumbnail, handle, isDesktop, false);
    applications.push_back(a);
    AnnounceApp(a);
}

void VideoIo::Update(u32 id, const char* name, const char* description, const char* hwId, const char* icon,
                     const char* thumbnail)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::Update(%d) Application %d (%s)", (void*)this, subscribed, (int)id,
                      Text(name));
    if (!subscribed) return;
    AppSharingApp* a = FindApp(applications, id);
    // An entry that was never added is not announced as changed.
    if (!a) return;
    a->Update(name, description, hwId, icon, thumbnail);
    if (appSharingUser)
        appSharingUser->UpdateAppSharingApplication(a->id, a->name, a->description, a->hwId, a->icon, a->thumbnail);
    for (UAppSharingIoHelper* h = appSharingUsers.first; h; h = h->next)
        h->user->UpdateAppSharingApplication(a->id, a->name, a->description, a->hwId, a->icon, a->thumbnail);
}

void VideoIo::Remove(u32 id)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::Remove(%d) Application %d", (void*)this, subscribed, (int)id);
    AppSharingApp* a = FindApp(applications, id);
    if (!a) return;
    if (FindApp(sharedApplications, id)) UnshareApplication(nullptr, id);
    delete a;
    AnnounceRemoved(id, subscribed);
}

void VideoIo::ResetApplications()
{
    while (AppSharingApp* a = applications.first) {
        const u32 id = a->id;
        if (FindApp(sharedApplications, id)) UnshareApplication(nullptr, id);
        delete a;
        if (subscribed) AnnounceRemoved(id, true);
    }
    UnsubscribeApplications();
    SubscribeApplications();
}

void VideoIo::Capture(AppSharingApp* shared)
{
    if (imageBuffer) imageBuffer->Capture(shared->id, nullptr, kCaptureCoder);
    shared->timer->Start(settings ? settings->value2 : kCaptureMsWithoutSettings);
    shared->lastCapture = parts.nowMs();
}

void VideoIo::ShareApplication(void* context, unsigned id)
{
    int apps = 0, shared = 0;
    for (AppSharingApp* a = applications.first; a; a = a->next) apps++;
    for (AppSharingApp* a = sharedApplications.first; a; a = a->next) shared++;
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p,%p)::ShareApplication id=%d apps=%d shareApps=%d isSharing=%u",
                      (void*)this, context, (int)id, apps, shared, isSharing);
    AppSharingApp* a = FindApp(applications, id);
    if (!a) {
        InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::ShareApplication App not found %d", (void*)this, (int)id);
        return;
    }
    // Remote applications are shared by the peer; local ones need the image buffer.
    if ((!a->remote && !imageBuffer) || FindApp(sharedApplications, id)) return;
    AppSharingApp* copy = a->Copy(context);
    sharedApplications.push_back(copy);
    if (copy->remote) {
        if (RemoteSharingSink()) remoteMediaAppSharing->ShareApplication(id - kRemoteAppIdOffset);
        return;
    }
    copy->timer = std::make_unique<ITimer>(mux, this);
    imageBuffer->Capture(id, nullptr, kCaptureCoder);
    copy->timer->Start(kFirstCaptureMs);
    isSharing++;
    if (RemoteSharingSink()) remoteMediaAppSharing->RemoteShareApplication();
}

void VideoIo::ImageBufferSample(u32 appId, const byte* data, u32 len, u32 width, u32 height, u32 timestamp,
                                u32 duration)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p,%p)::ImageBufferSample appId=%d %p len=%d timestamp=%u duration=%d",
                      (void*)this, (void*)imageBuffer, (int)appId, (const void*)data, (int)len, timestamp,
                      (int)duration);
    if (!isSharing || !data || !width || !height || width > 16384 || height > 16384) return;
    // The picture must hold the whole I420 frame its size names.
    const u64 frameSize = (u64)width * height * 3 / 2;
    if (len < frameSize) return;
    if (!sharingEncoder || sharingFormat.width != (i32)width || sharingFormat.height != (i32)height) {
        sharingFormat = {};
        sharingFormat.planeWidth = sharingFormat.width = (i32)width;
        sharingFormat.planeHeight = sharingFormat.height = (i32)height;
        sharingFormat.stride = (i32)width;
        sharingFormat.bitrate = 1000000;
        sharingFormat.bitrateKbps = 1000;
        sharingFormat.frameSize = (i32)frameSize;
        sharingFormat.appSharing = 1;
        sharingFormat.format = VIDEO_FORMAT_I420;
        sharingFormat.screenSource = 1;
        sharingFormat.fpsNum = 20;
        sharingFormat.fpsDen = 1;
        sharingFormat.aspectX = sharingFormat.aspectY = 1;
    }
    if (!sharingEncoder) {
        if (session) CloseEncoder(session->remoteEncoder, session->closingRemoteEncoder);
        sharingEncoder = CreateEncoder(this, currentCoder);
        if (!sharingEncoder) return;
        sharingEncoder->Initialize(&sharingFormat);
    }
    sharingEncoder->EncodeSample(data, (int)len, timestamp, duration, &sharingFormat);
    if (AppSharingApp* shared = FindApp(sharedApplications, appId)) {
        const u64 now = parts.nowMs();
        if (shared->timer && now - shared->lastCapture >= kRecaptureAfterMs) Capture(shared);
        shared->lastCapture = now;
    }
}

void VideoIo::UnshareApplication(void* context, unsigned id)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::UnshareApplication %d isSharing=%u", (void*)this, (int)id,
                      isSharing);
    (void)context;
    AppSharingApp* shared = FindApp(sharedApplications, id);
    if (!shared) {
        InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::UnshareApplication application not found %d", (void*)this,
                          (int)id);
        return;
    }
    const bool remote = shared->remote;
    if (remote) {
        if (RemoteSharingSink()) remoteMediaAppSharing->UnshareApplication(id - kRemoteAppIdOffset);
    } else if (imageBuffer) {
        imageBuffer->Clean(id);
    }
    delete shared;  // its timer with it
    // Only local applications were counted.
    if (remote) return;
    if (isSharing > 0) isSharing--;
    if (RemoteSharingSink()) remoteMediaAppSharing->RemoteUnshareApplication();
    if (!isSharing) UnsharingEnded();
}

void VideoIo::UnsharingEnded()
{
    if (sharingEncoder) {
        if (closingSharingEncoder) orphanEncoders.push_back(closingSharingEncoder);
        closingSharingEncoder = sharingEncoder;
        sharingEncoder = nullptr;
        closingSharingEncoder->Close();
    }
    if (session && remoteVideoRunning && !session->remoteEncoder && session->localCoder != pendingRemoteCoder) {
        WebcamHelper* camera = FirstRunning();
        if (camera) {
            session->remoteEncoder = CreateEncoder(this, session->remoteCoder);
            if (session->remoteEncoder) session->remoteEncoder->Initialize(camera->format.get());
        } else {
            InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::StartVideoEncoder No webcam found, wait to start the "
                              "video encoder", (void*)this);
        }
    }
    for (VideoIoChannel* c = channels.first; c; c = c->next) {
        FullIntraRequest(c);
        c->FullIntraRequest();
    }
}

void VideoIo::UnshareAllApplications(void* context)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::UnshareAllApplications (%d) isSharing (%u)", (void*)this,
                      sharedApplications.first != nullptr, isSharing);
    while (AppSharingApp* shared = sharedApplications.first) {
        const u32 id = shared->id;
        UnshareApplication(context, id);
        // A record the unshare could not remove would otherwise hold the loop.
        if (sharedApplications.first == shared) delete shared;
    }
    if (isSharing) {
        isSharing = 0;
        UnsharingEnded();
    }
}

void VideoIo::RemoteAddAppSharingApplication(unsigned id, const char* name, const char* description,
                                             const char* icon, const char* thumbnail, bool isDesktop)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::RemoteAddAppSharingApplication id=%d name=%s desc=%s "
                      "isDesktop=%d", (void*)this, (int)id, Text(name), Text(description), isDesktop);
    const u32 localId = id + kRemoteAppIdOffset;
    applications.push_back(new AppSharingApp(localId, name, description, nullptr, icon, thumbnail, 0, isDesktop,
                                             true));
    if (appSharingUser)
        appSharingUser->AddAppSharingApplication(localId, name, description, nullptr, icon, thumbnail, isDesktop);
}

void VideoIo::RemoteRemoveAppSharingApplication(unsigned id)
{
    InstanceLogPrintf(log, logVideoIo, "VideoIo(%p)::RemoteRemoveAppSharingApplication id=%d", (void*)this, (int)id);
    const u32 localId = id + kRemoteAppIdOffset;
    AppSharingApp* a = FindApp(applications, localId);
    if (!a) return;
    if (FindApp(sharedApplications, localId)) UnshareApplication(nullptr, localId);
    delete a;
    if (subscribed && appSharingUser) appSharingUser->RemoveAppSharingApplication(localId);
}
