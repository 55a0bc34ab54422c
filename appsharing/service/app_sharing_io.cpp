// The service's life, the offered and shared applications and their capture.
#include "appsharing/service/app_sharing_io.h"

#include "appsharing/image_buffer_factory.h"
#include "appsharing/wire/sharing_message.h"
#include "media/media_names.h"
#include "media_io/media_io_settings.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"

namespace {

constexpr u64 sharingLogFlag = LOG_FLAG_SHARING;

const char* Text(const char* s)
{
    return s ? s : "";
}

}  // namespace

SharingSettings ReadSharingSettings(const MediaIoSettings* settings)
{
    SharingSettings s;
    if (!settings) return s;
    s.captureMs = settings->value2;
    s.bitrate = settings->sharingBitrate;
    s.waitingMsForAck = settings->sharingAckWaitMs;
    s.phoneLoad = settings->phoneLoad != 0;
    return s;
}

IAppSharingIo* CreateAppSharingService(IoMux* iomux, IInstanceLog* log, MediaIoSettings* settings)
{
    return new AppSharingIo(iomux, log, settings);
}

AppSharingIo::AppSharingIo(IoMux* iomux, IInstanceLog* log, MediaIoSettings* settings, EngineFactory makeEngine)
    : iomux(iomux), log(log), settings(settings), sharingSettings(ReadSharingSettings(settings)), engineFactory(std::move(makeEngine)),
      relay(iomux, RelaySettings{sharingSettings.bitrate, sharingSettings.waitingMsForAck, [this] { return NextSessionId(); }}, log)
{
    if (settings) engineConfig.languageIndex = (int)settings->languageIndex;
    InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::AppSharingIo imageBuffer=%p user=%p bitrate=%d phoneLoad=%d", (void*)this,
                      (void*)engine, (void*)user, (int)sharingSettings.bitrate, (int)sharingSettings.phoneLoad);
}

AppSharingIo::~AppSharingIo()
{
    InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::~AppSharingIo", (void*)this);
    shared.clear();
    offered.clear();
    delete engine;
}

void AppSharingIo::Initialize(UAppSharingIo* u, UDeviceIo* d)
{
    InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::Initialize user=%p mediaIoUser=%p", (void*)this, (void*)u, (void*)d);
    user = u;
    deviceUser = d;
}

void AppSharingIo::SubscribeApplications()
{
    InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::SubscribeApplications %d", (void*)this, (int)subscribed);
    if (subscribed) {
        for (auto& a : offered)
            if (user)
                user->AddAppSharingApplication(a->appId, a->name.c_str(), a->description.c_str(), a->hwId.c_str(), a->icon.c_str(),
                                               a->thumbnail.c_str(), a->isDesktop);
        return;
    }
    if (!engine) {
        if (settings) settings->screenCapture = 0;
        engineConfig.videoMode = 0;
        engine = engineFactory ? engineFactory(iomux, this, log, &engineConfig) : CreateImageBuffer(iomux, this, log, &engineConfig);
        if (!engine) return;
        engine->Created();
    }
    subscribed = true;
    engine->SubscribeApplications();
}

void AppSharingIo::UnsubscribeApplications()
{
    if (subscribed && engine) engine->UnsubscribeApplications();
    subscribed = false;
}

SharingApplication* AppSharingIo::Offered(u32 appId)
{
    for (auto& a : offered)
        if (a->appId == appId) return a.get();
    return nullptr;
}

SharingApplication* AppSharingIo::Shared(u32 appId)
{
    for (auto& a : shared)
        if (a->appId == appId) return a.get();
    return nullptr;
}

SharingApplication* AppSharingIo::SharedBySession(u8 sessionId)
{
    for (auto& a : shared)
        if (a->sessionId == sessionId) return a.get();
    return nullptr;
}

void AppSharingIo::Add(u32 id, const char* name, const char* description, const char* hardwareId, const char* icon, const char* thumbnail,
                       u64 handle, bool isDesktop)
{
    if (!subscribed) return;
    InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::Add(%d) %d (%s,%d) hwId=%s handle=%x isDesktop=%d", (void*)this, (int)id,
                      (int)offered.size(), Text(name), (int)id, Text(hardwareId), (unsigned)handle, (int)isDesktop);
    auto a = std::make_unique<SharingApplication>();
    a->appId = id;
    a->name = Text(name);
    a->description = Text(description);
    a->hwId = Text(hardwareId);
    a->icon = Text(icon);
    a->thumbnail = Text(thumbnail);
    a->handle = handle;
    a->isDesktop = isDesktop;
    offered.push_back(std::move(a));
    if (user) user->AddAppSharingApplication(id, name, description, hardwareId, icon, thumbnail, isDesktop);
}

void AppSharingIo::Remove(u32 id)
{
    auto it = offered.begin();
    while (it != offered.end() && (*it)->appId != id) ++it;
    if (it == offered.end()) return;
    for (auto s = shared.begin(); s != shared.end(); ++s) {
        if ((*s)->appId != id) continue;
        Unshare(s);
        break;
    }
    offered.erase(it);
    if (subscribed && user) user->RemoveAppSharingApplication(id);
}

void AppSharingIo::StartSending(SharingApplication* app, SharingChannel* channel)
{
    const char* sender = hasParticipantName ? participantName.c_str() : nullptr;
    if (app->coder == CODEC_JRFB2)
        channel->CreateRemoteControlSession(app->appId, app->sessionId, app->name.c_str(), app->description.c_str(), sender);
    else
        channel->CreateScreenSink(app->appId, app->sessionId, app->name.c_str(), app->description.c_str(), app->screenBuffer.get(),
                                  sharingSettings.bitrate, sharingSettings.waitingMsForAck, sender);
}

void AppSharingIo::StopSending(SharingApplication* app, SharingChannel* channel)
{
    if (app->coder == CODEC_JRFB2) channel->RemoveRemoteControlSession(app->appId);
    else channel->RemoveScreenSink(app->screenBuffer.get());
}

void AppSharingIo::Capture(SharingApplication* app, unsigned restartMs)
{
    engine->Capture(app->appId, app->screenBuffer.get(), app->coder);
    app->captureTimer->Start(restartMs);
}

void AppSharingIo::ShareApplication(void* context, unsigned appId)
{
    InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p,%p)::ShareApplication %d apps=%d", (void*)this, context, (int)appId,
                      (int)shared.size());
    if (!engine) return;
    SharingApplication* entry = Offered(appId);
    if (!entry) {
        InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::ShareApplication App not found %d", (void*)this, (int)appId);
        return;
    }
    if (SharingApplication* already = Shared(appId)) {
        engine->RequestNewPicture(appId);
        Capture(already, firstCaptureMs);
        return;
    }
    int sessionId = NextSessionId();
    if (sessionId == noSessionId) {
        InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::ShareApplication no session id left %d", (void*)this, (int)appId);
        return;
    }
    auto app = std::make_unique<SharingApplication>();
    static_cast<ApplicationEntry&>(*app) = *entry;
    app->context = context;
    app->sessionId = (u8)sessionId;
    app->coder = CODEC_JRFB;
    for (SharingChannel* c : channels)
        if (c->Coder() == CODEC_JRFB2) app->coder = CODEC_JRFB2;
    if (app->coder == CODEC_JRFB2)
        InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::ShareApplication coder %d sessionId=%d", (void*)this,
                          CODEC_JRFB2, app->sessionId);
    app->captureTimer = std::make_unique<ITimer>(iomux, this);
    if (app->coder != CODEC_JRFB2) app->screenBuffer.reset(IScreenBuffer::Create(this));
    SharingApplication* a = app.get();
    shared.push_back(std::move(app));
    for (SharingChannel* c : channels)
        if (c->RelayContext() == context) StartSending(a, c);
    Capture(a, firstCaptureMs);
}

void AppSharingIo::Unshare(std::list<std::unique_ptr<SharingApplication>>::iterator it)
{
    SharingApplication* app = it->get();
    if (engine) engine->Clean(app->appId);
    for (SharingChannel* c : channels)
        if (c->RelayContext() == app->context) StopSending(app, c);
    app->captureTimer->Cancel();
    shared.erase(it);
}

void AppSharingIo::UnshareApplication(void* context, unsigned appId)
{
    for (auto it = shared.begin(); it != shared.end(); ++it) {
        if ((*it)->appId != appId) continue;
        Unshare(it);
        return;
    }
    InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::UnshareApplication application not found %d", (void*)this, (int)appId);
}

void AppSharingIo::UnshareAllApplications(void* context)
{
    InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::UnshareAllApplication (%d)", (void*)this, (int)shared.size());
    for (auto it = shared.begin(); it != shared.end();) {
        auto next = std::next(it);
        if ((*it)->context == context) Unshare(it);
        it = next;
    }
}

void AppSharingIo::TimerOnTimeout(ITimer* timer)
{
    InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::TimerOnTimeout %p shareApps %d", (void*)this, (void*)timer, (int)shared.size());
    for (auto& a : shared) {
        if (a->captureTimer.get() != timer) continue;
        if (engine) Capture(a.get(), sharingSettings.captureMs);
        return;
    }
}

void AppSharingIo::ForceCapture(u8 sessionId)
{
    InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::ForceCapture sharing=%d sessionId=%d", (void*)this, (int)shared.size(),
                      sessionId);
    SharingApplication* app = SharedBySession(sessionId);
    if (!app || !engine) return;
    app->captureTimer->Cancel();
    engine->Hook11();
    Capture(app, sharingSettings.captureMs);
}

bool AppSharingIo::GetWindowPosition(u8 sessionId, SharedWindow* window)
{
    InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::GetWindowPosition sharing=%d sessionId=%d", (void*)this, (int)shared.size(),
                      sessionId);
    SharingApplication* app = SharedBySession(sessionId);
    return app && engine &&
           engine->GetWindowPosition(app->appId, &window->x, &window->y, &window->width, &window->height, &window->aspectRatio);
}

void AppSharingIo::RepairArea(u32 appId, int x, int y, int width, int height)
{
    if (engine && Shared(appId)) engine->RepairArea(appId, x, y, width, height);
}

void AppSharingIo::NewPicture(u32 appId)
{
    if (engine && Shared(appId)) engine->RequestNewPicture(appId);
}

void AppSharingIo::BeforeRemoteMouseMove()
{
    if (engine) engine->BeforeRemoteMouseMove();
}

void AppSharingIo::ClipboardChanged(const byte* data, size_t len)
{
    InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::ClipboardUpdate len=%d ch=%d sharing=%d", (void*)this, (int)len,
                      (int)channels.size(), (int)shared.size());
    if (!shared.empty()) return;
    for (SharingChannel* c : channels) c->SendClipboardUpdate(data, len);
}

void AppSharingIo::RxClipboardUpdate(const byte* data, size_t len)
{
    InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::RxClipboardUpdate len=%d", (void*)this, (int)len);
    if (engine) engine->ClipboardData(data, (u32)len, false);
}

void AppSharingIo::PointerMoved(int x, int y, int cursorType, u32 appId)
{
    for (SharingChannel* c : channels) c->MousePosition(x, y, cursorType, appId);
}

void AppSharingIo::ResolutionChanged(u32 width, u32 height, u32 appId)
{
    InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::UpdateResolution dimX=%d dimY=%d appId=%d", (void*)this, (int)width,
                      (int)height, (int)appId);
    for (SharingChannel* c : channels) c->UpdateResolution(width, height, appId);
}

void AppSharingIo::Reset()
{
    InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::Reset (%d) imageBuffer=%p sharing=%d", (void*)this, (int)channels.size(),
                      (void*)engine, (int)shared.size());
    while (!shared.empty()) Unshare(shared.begin());
    participantName.clear();
    hasParticipantName = false;
    sessionCounter = 0;
}

void AppSharingIo::Close()
{
    InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::Close", (void*)this);
    closing = true;
    if (engine) {
        if (subscribed) UnsubscribeApplications();
        engine->CloseImageBuffer();
        return;
    }
    if (channels.empty()) CloseDone();
}

void AppSharingIo::CloseComplete()
{
    InstanceLogPrintf(log, sharingLogFlag, "AppSharingIo(%p)::CloseComplete", (void*)this);
    for (auto& a : shared) a->captureTimer->Cancel();
    delete engine;
    engine = nullptr;
    if (closing && channels.empty()) CloseDone();
}

void AppSharingIo::CloseDone()
{
    if (user) user->CloseAppSharingIoComplete();
}
