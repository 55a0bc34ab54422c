#include "video/camera/webcam_provider.h"

#include <cstdio>
#include <cstring>

#include "sdk/common/log/debug.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"
#include "sdk/common/loop/iomux.h"

namespace {

const u64 logVideo = LOG_FLAG_VIDEO;

UWebcamRequests* requests = nullptr;

vstd::list<WebcamProvider>& Providers()
{
    static vstd::list<WebcamProvider> providers;
    return providers;
}

char* Copy(const char* text)
{
    return strdup(text ? text : "");
}

// "%p" as the platform writes it, also for null ("0x0").
void PointerText(const void* p, char (&text)[32])
{
    std::snprintf(text, sizeof text, "0x%lx", (unsigned long)(uintptr_t)p);
}

bool Hd(int width, int height)
{
    return width >= 1080 || height >= 960;
}

void Aspect(VideoFormat& f, int width, int height)
{
    bool wide = (long)width * 9 == (long)height * 16;
    f.aspectX = wide ? 16 : 4;
    f.aspectY = wide ? 9 : 3;
}

// Calls f on each provider; a provider may go away in its own call.
template <class F> void EachProvider(F f)
{
    for (WebcamProvider *p = Providers().first, *next; p; p = next) {
        next = p->vstd::listElement<WebcamProvider>::next;
        f(p);
    }
}

}  // namespace

void WebcamProviderSetRequests(UWebcamRequests* r)
{
    requests = r;
}

IWebcamProvider* IWebcamProvider::Create(IoMux* iomux, UWebcamProvider* user, UWebcam* sampleUser, IInstanceLog* log)
{
    return new WebcamProvider(iomux, user, sampleUser, log);
}

Webcam::Webcam(IInstanceLog* log, UWebcam* sampleUser, WebcamProvider* provider, u64 context, const char* id,
               const char* n, bool front, unsigned t)
    : log(log), sampleUser(sampleUser), provider(provider), deviceId(Copy(id)), facingFront(front ? 1 : 0), type(t),
      name(Copy(n)), context(context)
{
}

Webcam::~Webcam()
{
    InstanceLogPrintf(log, logVideo, "Webcam(%p)::~Webcam", (void*)this);
    free(deviceId);
    free(name);
}

std::unique_ptr<VideoFormat> Webcam::Start(unsigned width, unsigned height, bool hd)
{
    Debug::Instance()->Printf("WebcamDevice(%p)::Start(%s)", (void*)this, name);
    char context[32];
    PointerText(nullptr, context);
    if (requests) requests->StartWebcam(deviceId, context, (int)width, (int)height, hd);
    format = VideoFormat{};
    format.planeWidth = format.width = (i32)width;
    format.planeHeight = format.height = (i32)height;
    format.stride = 1;
    format.bitrate = hd ? 700000 : 350000;
    format.bitrateKbps = hd ? 700 : 350;
    format.hd = hd;
    format.fpsNum = 30;
    format.fpsDen = 1;
    Aspect(format, (int)width, (int)height);
    return std::make_unique<VideoFormat>(format);
}

void Webcam::Stop()
{
    if (requests) requests->StopWebcam(deviceId);
}

void Webcam::Close()
{
    InstanceLogPrintf(log, logVideo, "Webcam(%p)::Close", (void*)this);
    closing = true;
    provider->PostClose(this);
}

void Webcam::FullIntraRequest()
{
    if (requests) requests->WebcamFullIntraRequest(deviceId);
}

WebcamProvider::WebcamProvider(IoMux* iomux, UWebcamProvider* user, UWebcam* sampleUser, IInstanceLog* log)
    : user(user), sampleUser(sampleUser), log(log),
      state(webcamProviderStates, WebcamProviderState::Serving, {"WebcamProvider", this, log, logVideo}),
      posts(iomux, this, {"WebcamProvider", this, log, logVideo})
{
    Providers().push_back(this);
}

WebcamProvider::~WebcamProvider()
{
    // Cameras still known (a close cut short) go with the provider.
    while (WebcamActive* a = webcams.first) {
        delete a->webcam;
        delete a;
    }
}

u64 WebcamProvider::ParseContext(const char* text)
{
    u64 v = 0;
    for (const char* p = text ? text : ""; *p; p++) {
        char c = *p;
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        // "0x" is harmless: its 0 shifts nothing in and the x is skipped.
        if (digit >= 0) v = v << 4 | (u64)digit;
    }
    return v;
}

VideoFormat WebcamProvider::SampleFormat(int width, int height, int stride, u32 length, int format)
{
    VideoFormat f{};
    f.planeWidth = f.width = width;
    f.planeHeight = f.height = height;
    f.stride = stride;
    bool hd = Hd(width, height);
    f.bitrate = hd ? 700000 : 350000;
    f.bitrateKbps = hd ? 700 : 350;
    f.frameSize = (i32)length;
    f.hd = hd;
    f.format = format;
    f.fpsNum = 30;
    f.fpsDen = 1;
    Aspect(f, width, height);
    return f;
}

void WebcamProvider::QueryDevices(void* context)
{
    InstanceLogPrintf(log, logVideo, "WebcamProvider(%p)::QueryDevices context=%p devices=%d context=%u", (void*)this,
                      context, webcams.first != nullptr, (unsigned)requeryPending);
    if (Closing() || requeryPending) return;
    if (webcams.first) {
        requeryPending = true;
        requeryContext = context;
        for (WebcamActive* a = webcams.first; a; a = a->next)
            if (!a->webcam->closing) a->webcam->Close();
        return;
    }
    InstanceLogPrintf(log, logVideo, "WebcamProvider(%p)::QueryWebcams", (void*)this);
    char text[32];
    PointerText(context, text);
    if (requests) requests->DetectWebcams(text);
}

void WebcamProvider::Close()
{
    if (state.Is(WebcamProviderState::Closed)) return;
    state.Move(WebcamProviderState::Closing);
    for (WebcamActive* a = webcams.first; a; a = a->next)
        if (!a->webcam->closing) a->webcam->Close();
    // With cameras the close follows the last camera's; without, it comes from a later pass.
    posts.Request();
}

void WebcamProvider::PostClose(Webcam* webcam)
{
    closedCameras.push_back(webcam);
    posts.Post(cameraClosed);
}

void WebcamProvider::PostedCall(unsigned)
{
    Webcam* webcam = closedCameras.front();
    closedCameras.pop_front();
    InstanceLogPrintf(log, logVideo, "WebcamProvider(%p)::PostedCall camera closed webcam=%p", (void*)this,
                      (void*)webcam);
    // Every camera gone (lost meanwhile) lets a query waiting for their closes go ahead.
    bool emptied = !webcams.first;
    if (!emptied) {
        WebcamActive* a = webcams.first;
        while (a && a->webcam != webcam) a = a->next;
        if (a) {
            user->WebcamClosed(webcam);
            delete webcam;
            delete a;
        }
        // A camera unknown by now (lost meanwhile) changes nothing.
        emptied = a && !webcams.first;
    }
    if (emptied && !Closing() && requeryPending) {
        requeryPending = false;
        QueryDevices(requeryContext);
    }
}

void WebcamProvider::FinalClose()
{
    state.Move(WebcamProviderState::Closed);
    user->WebcamProviderCloseResult();
}

WebcamActive* WebcamProvider::Find(const char* deviceId)
{
    for (WebcamActive* a = webcams.first; a; a = a->next)
        if (deviceId && !std::strcmp(a->webcam->deviceId, deviceId)) return a;
    return nullptr;
}

void WebcamProvider::WebcamAdded(const char* deviceId, bool facingFront, unsigned type, u64 context, const char* name)
{
    if (Find(deviceId)) return;
    auto* webcam = new Webcam(log, sampleUser, this, context, deviceId, name, facingFront, type);
    webcams.push_back(new WebcamActive(webcam));
    user->WebcamAdded(webcam, (void*)(uintptr_t)context);
}

void WebcamProvider::WebcamRemoved(const char* deviceId)
{
    if (WebcamActive* a = Find(deviceId)) {
        Webcam* webcam = a->webcam;
        user->WebcamLost(webcam, nullptr);
        delete webcam;
        delete a;
    }
}

void WebcamProvider::WebcamFailed(const char* deviceId, u64 context)
{
    if (WebcamActive* a = Find(deviceId)) user->WebcamFailed(a->webcam, (void*)(uintptr_t)context);
}

void WebcamProvider::WebcamSample(const char* deviceId, u32 timestamp, u32 length, const byte* data,
                                  const VideoFormat* format)
{
    if (WebcamActive* a = Find(deviceId)) a->webcam->sampleUser->WebcamSample(a->webcam, data, length, timestamp, 0, format);
}

void WebcamProvider::NotifyWebcamAdded(const char* deviceId, bool facingFront, unsigned type, const char* context,
                                       const char* name)
{
    u64 c = ParseContext(context);
    EachProvider([&](WebcamProvider* p) { p->WebcamAdded(deviceId, facingFront, type, c, name); });
}

void WebcamProvider::NotifyWebcamRemoved(const char* deviceId)
{
    EachProvider([&](WebcamProvider* p) { p->WebcamRemoved(deviceId); });
}

void WebcamProvider::NotifyQueryResult(const char* context)
{
    void* c = (void*)(uintptr_t)ParseContext(context);
    EachProvider([&](WebcamProvider* p) { p->user->WebcamQueryResult(c); });
}

void WebcamProvider::NotifyWebcamFailed(const char* deviceId, const char* context)
{
    u64 c = ParseContext(context);
    EachProvider([&](WebcamProvider* p) { p->WebcamFailed(deviceId, c); });
}

void WebcamProvider::NotifyWebcamSample(const char* deviceId, u32 timestamp, u32 length, const byte* data, int width,
                                        int height, int stride, int format)
{
    // An I420 picture shorter than its description says is never handed on to be read.
    u64 need = (u64)(stride > 0 ? stride : 0) * (u64)(height > 0 ? height : 0) +
               2 * (u64)((stride + 1) / 2) * (u64)((height + 1) / 2);
    if (format == 7 && (width <= 0 || height <= 0 || stride < width || length < need)) {
        Debug::Instance()->Printf("Webcam sample %dx%d stride %d of %u bytes dropped", width, height, stride, length);
        return;
    }
    VideoFormat f = SampleFormat(width, height, stride, length, format);
    EachProvider([&](WebcamProvider* p) { p->WebcamSample(deviceId, timestamp, length, data, &f); });
}
