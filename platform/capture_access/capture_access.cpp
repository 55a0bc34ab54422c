#include "platform/capture_access/capture_access.h"

#include <mutex>
#include <thread>

#include "platform/capture_access/capture_access_testing.h"
#include "platform/log/platform_log.h"

namespace {

struct Medium {
    CaptureAuthorization status = CaptureAuthorization::Authorized;
    std::function<void(bool)> asked;
    int questions = 0;
};

struct Access {
    std::mutex lock;
    bool offered = true;
    Medium media[2];

    Medium& Of(CaptureMedia m) { return media[m == CaptureMedia::Audio ? 0 : 1]; }
};

Access& State()
{
    static Access a;
    return a;
}

}  // namespace

bool CaptureDeviceOffersAuthorization()
{
    std::lock_guard<std::mutex> g(State().lock);
    return State().offered;
}

CaptureAuthorization CaptureDeviceAuthorizationStatus(CaptureMedia media)
{
    std::lock_guard<std::mutex> g(State().lock);
    return State().Of(media).status;
}

void CaptureDeviceRequestAccess(CaptureMedia media, std::function<void(bool granted)> complete)
{
    PlatformLog("Capture access asked for %s", media == CaptureMedia::Audio ? "audio" : "video");
    std::lock_guard<std::mutex> g(State().lock);
    State().Of(media).asked = std::move(complete);
    State().Of(media).questions++;
}

void CaptureAccessSetOffered(bool offered)
{
    std::lock_guard<std::mutex> g(State().lock);
    State().offered = offered;
}

void CaptureAccessSetStatus(CaptureMedia media, CaptureAuthorization status)
{
    std::lock_guard<std::mutex> g(State().lock);
    State().Of(media).status = status;
}

bool CaptureAccessAnswer(CaptureMedia media, bool granted)
{
    std::function<void(bool)> complete;
    {
        std::lock_guard<std::mutex> g(State().lock);
        complete.swap(State().Of(media).asked);
        if (!complete) return false;
        State().Of(media).status = granted ? CaptureAuthorization::Authorized : CaptureAuthorization::Denied;
    }
    std::thread([&] { complete(granted); }).join();
    return true;
}

int CaptureAccessQuestions(CaptureMedia media)
{
    std::lock_guard<std::mutex> g(State().lock);
    return State().Of(media).questions;
}

void CaptureAccessReset()
{
    std::lock_guard<std::mutex> g(State().lock);
    State().offered = true;
    for (Medium& m : State().media) m = Medium{};
}
