#include "services/media/app_client_media.h"

#include <cstdlib>
#include <cstring>

#include "audio/coreaudio/audio_phone.h"
#include "media/media.h"
#include "media_io/media_io_settings.h"
#include "sdk/common/app_platform/app_log.h"
#include "sdk/common/app_platform/app_service_args.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/service/openssl_shared/ssl.h"
#include "sdk/common/socket/socket.h"
#include "services/media/app_client_media_session.h"
#include "services/media/media_connection.h"
#include "services/tones/language_table.h"

AppClientMedia::AppClientMedia(IoMux* mux, IWebserverPluginProvider* provider,
                               const AppClientMediaProviders& providers, AppStartArgs* start,
                               MediaIoSettings* settings, IAppClientMediaParts* parts)
    : mux(mux), providers(providers), hasPassword(start->appPassword != nullptr), settings(settings), parts(parts)
{
    logFlags = appInitialLogFlags;
    mux->AddShutdownHandler(this);
    logFlags = start->logFlags;
    appName = start->appName ? start->appName : "";
    appDomain = start->appDomain ? start->appDomain : "";
    password = start->appPassword ? start->appPassword : "";
    if (start->webserver && provider) {
        plugin = provider->Create(mux, providers.uds, this, start->webserver, start->webserverPath, this);
        if (plugin) plugin->Listen(nullptr, nullptr);
    }
    mediaProvider = parts->CreateMediaProvider();

    ISSLProvider* ssl = GetSSLProvider();
    dtlsContext = ssl->CreateSSLSocketContext(this);
    dtlsContext->SetDTLS(false);
    dtlsSrtpContext = ssl->CreateSSLSocketContext(this);
    dtlsSrtpContext->SetDTLS(true);
    byte* certificate = nullptr;
    size_t length = 0;
    if (settings->certificate && settings->certificateLength) {
        length = (size_t)settings->certificateLength;
        certificate = (byte*)malloc(length);
        memcpy(certificate, settings->certificate, length);
    } else {
        certificate = ssl->CreateCertificate(this, &length, 0);
    }
    if (certificate && length) {
        dtlsContext->SetServerCertificate(certificate, length, nullptr);
        dtlsSrtpContext->SetServerCertificate(certificate, length, nullptr);
        dtlsContext->SetClientCertificate(certificate, length, nullptr);
        dtlsSrtpContext->SetClientCertificate(certificate, length, nullptr);
    }
    free(certificate);

    if (!settings->remoteDevices)
        audioPhone = parts->CreateAudioPhone(mux, this, (int)settings->frameSamples8k, providers.tcp);
    audioIo = parts->CreateAudioIo(mux, audioPhone, (int)settings->frameSamples8k, settings);
    videoIo = parts->CreateVideoIo(mux, this, settings);
    appSharingIo = parts->CreateAppSharingIo(mux, this, settings);
    InstanceLogPrintf(this, appLogFlag, "AppClientMedia(%p)::AppClientMedia started flags=%d", this, (int)logFlags);
}

AppClientMedia::~AppClientMedia()
{
    InstanceLogPrintf(this, appLogFlag, "AppClientMedia(%p)::~AppClientMedia %p,%p,%p,%p,%p", this, audioPhone,
                      audioIo, videoIo, appSharingIo, plugin);
    delete audioPhone;
    delete audioIo;
    delete videoIo;
    delete appSharingIo;
    delete plugin;
    delete mediaProvider;
    delete dtlsContext;
    delete dtlsSrtpContext;
    for (auto& q : queries) delete q.first;
}

void AppClientMedia::WebserverPluginClose(IWebserverPlugin* p, int reason, bool closed)
{
    InstanceLogPrintf(this, appLogFlag, "AppClientMedia(%p)::WebserverPluginClose %d", this, (int)closed);
    if (!closed) return;
    delete plugin;
    plugin = nullptr;
    Shutdown();
}

void AppClientMedia::WebserverPluginHttpListenResult(IWebserverPlugin* p, int method, const char* data)
{
    InstanceLogPrintf(this, appLogFlag, "AppClientMedia(%p)::WebserverPluginHttpListenResult (%s) (%s)", this,
                      method == 1 ? "GET" : method == 2 ? "POST" : "Unknown Request", data ? data : "empty!");
    p->Cancel(16);
}

AppClientMediaSession* AppClientMedia::NewSession(IDeviceIo* io, ISocketContext* context, int type, const char* id)
{
    AppClientMediaSession* session =
        new AppClientMediaSession(this, mux, mediaProvider, providers, context, io, type, id, false, settings);
    sessions.push_back(session);
    return session;
}

void AppClientMedia::InitializeAudioIo()
{
    audioIo->Initialize(this, this);
    // Hook-device events reach the sessions through this service.
    audioIo->AddHookDeviceUser(this);
    audioInitialized = true;
}

void AppClientMedia::InitializeVideoIo()
{
    videoIo->Initialize(this, this, this);
    videoInitialized = true;
}

void AppClientMedia::InitializeAppSharingIo()
{
    appSharingIo->Initialize(this, this);
    appSharingInitialized = true;
}

void AppClientMedia::WebserverWebsocketListenResult(IWebserverPlugin* p, const char* path, const char* host,
                                                    const char* origin)
{
    if (!path) path = "";
    InstanceLogPrintf(this, appLogFlag, "AppClientMedia(%p)::WebserverWebsocketListenResult %s %s (%s) %p,%p,%p",
                      this, path, host ? host : "", origin ? origin : "", (const void*)strstr(path, "audio"),
                      (const void*)strstr(path, "video"), (const void*)strstr(path, "appsharing"));
    static const char sharingPrefix[] = "/appsharing/";
    const size_t prefixLength = sizeof(sharingPrefix) - 1;
    if (!strcmp(path, "/audio") && audioIo && !stopping) {
        NewSession(audioIo, dtlsSrtpContext, AUDIO, nullptr);
        if (!audioInitialized) InitializeAudioIo();
    } else if (!strcmp(path, "/video") && videoIo && !stopping) {
        NewSession(videoIo, dtlsSrtpContext, VIDEO, nullptr);
        InitializeVideoIo();
    } else if (!strcmp(path, "/appsharing") && appSharingIo && !stopping) {
        NewSession(appSharingIo, dtlsContext, APPSHARING, nullptr);
        InitializeAppSharingIo();
    } else if (!strncmp(path, sharingPrefix, prefixLength) && appSharingIo && !stopping &&
               strchr(path + prefixLength, '/')) {
        std::string id(path + prefixLength, strchr(path + prefixLength, '/'));
        AppClientMediaSession* viewer = NewSession(appSharingIo, dtlsSrtpContext, APPSHARING_CONTAINER, id.c_str());
        appSharingIo->AddRemoteContainer(FindSessionByChannelId(id.c_str(), APPSHARING), viewer, id.c_str(),
                                         APPSHARING_CONTAINER);
    } else {
        p->Cancel(18);
    }
}

void AppClientMedia::Stop()
{
    if (!stopping) {
        InstanceLogPrintf(this, appLogFlag, "AppClientMedia(%p)::Stop() stopping", this);
        stopping = true;
        if (plugin) plugin->Close();
    }
    int audio = 0, video = 0, sharing = 0;
    for (AppClientMediaSession* s = sessions.first; s; s = s->next) {
        int t = s->Type();
        if (t == AUDIO) audio++;
        if (t == VIDEO || t == VIDEO_APPSHARING) video++;
        if (t == APPSHARING || t == APPSHARING_CONTAINER) sharing++;
    }
    InstanceLogPrintf(this, appLogFlag, "AppClientMedia(%p)::Stop() sessions appS=%d,v=%d,a=%d (%d,%d,%d) (%p,%p,%p)",
                      this, sharing, video, audio, appSharingClosing, videoClosing, audioClosing, appSharingIo,
                      videoIo, audioIo);
    if (audio || video || sharing) return;
    if (appSharingIo && !appSharingClosing) {
        appSharingClosing = true;
        if (!appSharingInitialized) InitializeAppSharingIo();
        appSharingIo->Close();
    }
    if (videoIo && !videoClosing) {
        videoClosing = true;
        if (!videoInitialized) InitializeVideoIo();
        videoIo->Close();
    }
    if (audioIo && !audioClosing) {
        audioClosing = true;
        audioIo->Close(this);
    }
}

void AppClientMedia::Shutdown()
{
    InstanceLogPrintf(this, appLogFlag, "AppClientMedia(%p)::Shutdown %d sessions=%d", this, stopping,
                      sessions.first != nullptr);
    Stop();
    if (!plugin && !audioIo && !videoIo && !appSharingIo) mux->ShutdownComplete(this);
}

void AppClientMedia::ShutdownTimeout()
{
    int audio = 0, video = 0, sharing = 0;
    for (AppClientMediaSession* s = sessions.first; s; s = s->next) {
        int t = s->Type();
        audio |= t == AUDIO;
        video |= t == VIDEO || t == VIDEO_APPSHARING;
        sharing |= t == APPSHARING || t == APPSHARING_CONTAINER;
    }
    InstanceLogPrintf(this, appLogFlag, "AppClientMedia(%p)::ShutdownTimeout %d  %d %d %d  %d %d %d  %d %d %d", this,
                      plugin != nullptr, sharing, video, audio, appSharingClosing, videoClosing, audioClosing,
                      appSharingIo != nullptr, videoIo != nullptr, audioIo != nullptr);
}

void AppClientMedia::CloseAudioIoComplete()
{
    InstanceLogPrintf(this, appLogFlag, "AppClientMedia(%p)::CloseAudioIoComplete %d", this, stopping);
    if (audioInitialized) audioIo->RemoveHookDeviceUser(this);
    delete audioIo;
    audioIo = nullptr;
    Shutdown();
}

void AppClientMedia::CloseVideoIoComplete()
{
    InstanceLogPrintf(this, appLogFlag, "AppClientMedia(%p)::CloseVideoIoComplete %d", this, stopping);
    delete videoIo;
    videoIo = nullptr;
    Shutdown();
}

void AppClientMedia::CloseAppSharingIoComplete()
{
    InstanceLogPrintf(this, appLogFlag, "AppClientMedia(%p)::CloseAppSharingIoComplete %d", this, stopping);
    delete appSharingIo;
    appSharingIo = nullptr;
    Shutdown();
}

void AppClientMedia::RemoveSession(AppClientMediaSession* session)
{
    if (session->list != &sessions) return;
    InstanceLogPrintf(this, appLogFlag, "AppClientMedia(%p)::RemoveSession %p", this, session);
    session->remove();
    // Answers still to come for its queries address no session.
    for (auto& q : queries)
        if (q.first->session == session) q.first->session = nullptr;
    if (session->Type() == APPSHARING && appSharingIo) {
        bool other = false;
        for (AppClientMediaSession* s = sessions.first; s; s = s->next) other |= s->Type() == APPSHARING;
        if (!other) {
            appSharingIo->UnshareAllApplications(session);
            appSharingIo->UnsubscribeApplications();
        }
    }
    if (stopping) Stop();
}

AppClientMediaSession* AppClientMedia::FindSessionByChannelId(const char* channelId, int type)
{
    InstanceLogPrintf(this, appLogFlag, "AppClientMedia(%p)::FindSessionByChannelId %s media %d", this,
                      channelId ? channelId : "", type);
    for (AppClientMediaSession* s = sessions.first; s; s = s->next) {
        if (s->Type() != type) continue;
        MediaConnection* found = nullptr;
        for (int kind = 0; kind < 4 && !found; kind++) found = s->GetConnectionByChannelID(channelId, kind, type);
        InstanceLogPrintf(this, appLogFlag, "AppClientMedia(%p)::FindSessionByChannelId session=%p found=%p", this, s,
                          found);
        if (found) return s;
    }
    return nullptr;
}

AppClientMediaSession* AppClientMedia::FindSessionByContext(void* context, int type, bool local)
{
    InstanceLogPrintf(this, appLogFlag, "AppClientMediaSession(%p)::FindSessionByContext %p local=%d media=%d", this,
                      context, local, type);
    for (AppClientMediaSession* s = sessions.first; s; s = s->next)
        if (s == context && s->Type() == type && s->Local() == local) return s;
    return nullptr;
}

QueryContext* AppClientMedia::NewQueryContext(AppClientMediaSession* session, const char* src, const char* app)
{
    QueryContext* context = new QueryContext(session, src, app);
    queries[context] = QueryState();
    return context;
}

void AppClientMedia::QueryStarted(QueryContext* context)
{
    auto q = queries.find(context);
    if (q != queries.end()) q->second.pending++;
}

void AppClientMedia::ReleaseQueryContext(QueryContext* context)
{
    auto q = queries.find(context);
    if (q == queries.end()) return;
    if (q->second.pending > 0) {
        q->second.released = true;
        return;
    }
    queries.erase(q);
    delete context;
}

// IAppClientMedia

void AppClientMedia::SetOptionText1(const char* text)
{
    settings->SetExcludeInterfaces(text);
}

void AppClientMedia::SetOptionFlag1(bool value)
{
    settings->noVpnAddresses = value;
}

void AppClientMedia::SetOptionText2(const char* text)
{
    settings->SetOptionText2(text);
}

void AppClientMedia::SetOptionText3(const char* text, bool replace)
{
    if (replace || (text && !settings->optionText3)) settings->SetOptionText3(text);
}

void AppClientMedia::SetLanguage(const char* code)
{
    settings->languageIndex = LanguageIndex(code);
}

bool AppClientMedia::GetOptionFlag2()
{
    return settings && settings->optionFlag2;
}

void AppClientMedia::RefreshDevices(bool cleanRemote)
{
    for (IDeviceIo* io : {static_cast<IDeviceIo*>(audioIo), static_cast<IDeviceIo*>(videoIo)}) {
        if (!io) continue;
        if (cleanRemote) io->CleanRemoteDevices();
        io->QueryDevices(nullptr);
    }
}

void AppClientMedia::SetRemoteDevices(bool value)
{
    settings->remoteDevices = value;
}

void AppClientMedia::SetOptionValue1(unsigned value)
{
    settings->optionValue1 = value;
}

void AppClientMedia::SetOptionValue2(unsigned value)
{
    settings->optionValue2 = value;
}

void AppClientMedia::SetOptionValue3(unsigned value)
{
    settings->optionValue3 = value;
}

void AppClientMedia::SetOptionValue4(unsigned value)
{
    settings->optionValue4 = value;
}
