// The image buffer's list of shareable windows and displays.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "appsharing/image_buffer_impl.h"
#include "platform/app_bridge/ios_bridge.h"
#include "platform/app_bridge/png_writer.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/loop/iomux.h"
#include "sdk/common/text/base64.h"

namespace {

constexpr int iconBufferSize = 65536;
constexpr int textBufferSize = 256;
// Rows of the shell's text table.
constexpr int rowShareDesktop = 18;
constexpr int rowPrimaryDesktop = 21;
constexpr int rowSecondaryDesktop = 22;
constexpr int rowShareSecondaryDesktop = 23;

char* Base64Text(const byte* data, int length)
{
    char* text = (char*)malloc((size_t)(length + 2) / 3 * 4 + 1);
    if (!text) return nullptr;
    int n = base64_encode(data, text, length);
    text[n] = 0;
    return text;
}

// The picture offered for every desktop: a screen (light frame, blue face, a stand) of 32 x 32.
const std::string& DesktopIcon()
{
    static const std::string icon = [] {
        std::vector<uint8_t> rgba(32 * 32 * 4, 0);
        for (int y = 0; y < 32; y++) {
            for (int x = 0; x < 32; x++) {
                uint8_t* p = &rgba[(size_t)(y * 32 + x) * 4];
                bool frame = y >= 4 && y < 24 && x >= 2 && x < 30;
                bool face = y >= 6 && y < 22 && x >= 4 && x < 28;
                bool stand = (y >= 24 && y < 27 && x >= 14 && x < 18) || (y >= 27 && y < 29 && x >= 9 && x < 23);
                if (face) p[0] = 0x2d, p[1] = 0x6c, p[2] = 0xc0, p[3] = 255;
                else if (frame || stand) p[0] = 0xd0, p[1] = 0xd0, p[2] = 0xd4, p[3] = 255;
            }
        }
        std::vector<uint8_t> png = PngEncodeRgba(rgba.data(), 32, 32);
        char* text = Base64Text(png.data(), (int)png.size());
        std::string s = text ? text : "";
        free(text);
        return s;
    }();
    return icon;
}

char* Copy(const char* text)
{
    return strdup(text ? text : "");
}

}  // namespace

void ImageBuffer::AddApplicationToWindowList(const CGWindowInfo& w)
{
    char path[PROC_PIDPATHINFO_MAXSIZE];
    if (proc_pidpath(w.ownerPid, path, sizeof(path)) <= 0) {
        InstanceLogPrintf(log, imageBufferLogFlag, "ImageBuffer(%p)::addApplicationToWindowList PID %d: proc_pidpath (); error=%s",
                          (void*)this, w.ownerPid, strerror(errno));
        return;
    }
    if (!strstr(path, "/Applications") && !strstr(path, "Finder.app/")) {
        InstanceLogPrintf(log, imageBufferLogFlag, "ImageBuffer(%p)::addApplicationToWindowList %s (ignore system process)", (void*)this,
                          path);
        return;
    }
    if (!w.hasOwnerName) return;
    if (w.alpha == 0.0f) {
        InstanceLogPrintf(log, imageBufferLogFlag, "ImageBuffer(%p)::addApplicationToWindowList transparent app (%s)", (void*)this,
                          w.ownerName.c_str());
        return;
    }
    ShareApplication* app = new ShareApplication;
    app->windowNumber = w.number;
    app->name = Copy(w.ownerName.c_str());
    app->description = Copy(w.hasName ? w.name.c_str() : "");
    app->id = nextId;
    app->videoMode = videoMode;
    if (w.ownerPid != 0) {
        byte* png = (byte*)malloc(iconBufferSize);
        if (png) {
            unsigned n = ios_app_icon_png(w.ownerPid, png, iconBufferSize, 32, 32);
            if (n >= 1 && n < (unsigned)iconBufferSize) {
                app->icon = Base64Text(png, (int)n);
                app->iconLength = app->icon ? (u32)strlen(app->icon) : 0;
            }
            free(png);
        }
    }
    applications.push_back(app);
    user->Add(app->id, app->name, app->description, nullptr, app->icon, nullptr, 0, false);
    nextId++;
}

void ImageBuffer::AddDesktopsToWindowList()
{
    u32 count = 0;
    if (CGGetActiveDisplayList(0, nullptr, &count) != kCGErrorSuccess || !count) return;
    std::vector<CGDirectDisplayID> displays(count);
    if (CGGetActiveDisplayList(count, displays.data(), &count) != kCGErrorSuccess) return;
    auto text = [this](int row) {
        const char* t = config && config->localizedText ? config->localizedText(row, languageIndex) : nullptr;
        return t ? t : "";
    };
    for (u32 i = 0; i < count; i++) {
        char name[textBufferSize];
        char description[textBufferSize];
        if (i == 0) {
            snprintf(name, sizeof(name), "%s", text(rowPrimaryDesktop));
            snprintf(description, sizeof(description), "%s", text(rowShareDesktop));
        }
        else {
            snprintf(name, sizeof(name), "%s %d", text(rowSecondaryDesktop), (int)i);
            snprintf(description, sizeof(description), "%s %d", text(rowShareSecondaryDesktop), (int)i);
        }
        ShareApplication* app = new ShareApplication;
        app->displayId = displays[i];
        app->name = Copy(name);
        app->description = Copy(description);
        app->id = nextId;
        app->videoMode = videoMode;
        app->icon = Copy(DesktopIcon().c_str());
        app->iconLength = (u32)DesktopIcon().size();
        applications.push_back(app);
        user->Add(app->id, app->name, app->description, nullptr, app->icon, nullptr, 0, true);
        nextId++;
    }
}

void ImageBuffer::SubscribeApplications()
{
    if (subscribed) return;
    subscribed = true;
    AddDesktopsToWindowList();
    for (const CGWindowInfo& w : CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements, 0)) {
        AddApplicationToWindowList(w);
    }
    const EventTypeSpec events[2] = {{kEventClassApplication, kEventAppLaunched}, {kEventClassApplication, kEventAppTerminated}};
    InstallApplicationEventHandler(CarbonHandler, 2, events, this, &carbonHandler);
}

OSStatus ImageBuffer::CarbonHandler(EventHandlerCallRef call, EventRef event, void* userData)
{
    // Main thread: only the timer, started under the loop's lock.
    ((ImageBuffer*)userData)->refreshTimer.StartLocked(1000);
    return noErr;
}

void ImageBuffer::TimerOnTimeout(ITimer* timer)
{
    RefreshApplicationList();
}

void ImageBuffer::RefreshApplicationList()
{
    for (ShareApplication* a = applications.first; a; a = a->next) a->seen = 0;
    for (const CGWindowInfo& w : CGWindowListCopyWindowInfo(kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements, 0)) {
        if (!w.hasOwnerName || !w.number) {
            InstanceLogPrintf(log, imageBufferLogFlag, "ImageBuffer(%p)::RefreshApplicationList window without owner name or number",
                              (void*)this);
            continue;
        }
        bool known = false;
        for (ShareApplication* a = applications.first; a; a = a->next) {
            if (a->windowNumber == w.number) {
                a->seen = 1;
                known = true;
            }
        }
        if (!known) AddApplicationToWindowList(w);
    }
    for (ShareApplication* a = applications.first; a;) {
        ShareApplication* next = a->next;
        if (a->displayId == noDisplay && !a->seen) {
            user->Remove(a->id);
            RemoveEntry(a);
        }
        a = next;
    }
}

void ImageBuffer::UnsubscribeApplications()
{
    subscribed = false;
    refreshTimer.Cancel();
    if (carbonHandler) RemoveEventHandler(carbonHandler);
    carbonHandler = nullptr;
    if (ShuttingDown() || AnyTaskRunning()) return;
    posts.Post(unsubscribeDone);
}
