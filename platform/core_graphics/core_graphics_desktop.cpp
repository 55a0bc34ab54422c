#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "platform/core_graphics/core_graphics_sim.h"

SimDesktop& Desktop()
{
    static SimDesktop desktop;
    return desktop;
}

namespace {

SimWindow* FindWindow(SimDesktop& d, CGWindowID number)
{
    for (SimWindow& w : d.windows) {
        if (w.info.number == number) return &w;
    }
    return nullptr;
}

}  // namespace

void CgSimReset()
{
    SimDesktop& d = Desktop();
    std::lock_guard<std::mutex> hold(d.lock);
    d.displays.clear();
    d.windows.clear();
    d.processes.clear();
}

void CgSimSetDisplay(CGDirectDisplayID display, uint32_t width, uint32_t height, const SimPicture& picture)
{
    SimDesktop& d = Desktop();
    std::lock_guard<std::mutex> hold(d.lock);
    SimDisplay& s = d.displays[display];
    s.width = width;
    s.height = height;
    s.picture = picture.width == width && picture.height == height ? picture : ScalePicture(picture, width, height);
}

void CgSimRemoveDisplay(CGDirectDisplayID display)
{
    SimDesktop& d = Desktop();
    std::lock_guard<std::mutex> hold(d.lock);
    d.displays.erase(display);
}

void CgSimSetWindow(const CGWindowInfo& info, const SimPicture& picture)
{
    SimDesktop& d = Desktop();
    std::lock_guard<std::mutex> hold(d.lock);
    for (auto it = d.windows.begin(); it != d.windows.end(); ++it) {
        if (it->info.number == info.number) {
            d.windows.erase(it);
            break;
        }
    }
    SimWindow w;
    w.info = info;
    w.picture = picture;
    d.windows.insert(d.windows.begin(), w);
}

void CgSimSetWindowPicture(CGWindowID window, const SimPicture& picture)
{
    SimDesktop& d = Desktop();
    std::lock_guard<std::mutex> hold(d.lock);
    if (SimWindow* w = FindWindow(d, window)) w->picture = picture;
}

void CgSimMoveWindow(CGWindowID window, CGRect bounds)
{
    SimDesktop& d = Desktop();
    std::lock_guard<std::mutex> hold(d.lock);
    if (SimWindow* w = FindWindow(d, window)) w->info.bounds = bounds;
}

void CgSimMinimizeWindow(CGWindowID window, bool minimized)
{
    SimDesktop& d = Desktop();
    std::lock_guard<std::mutex> hold(d.lock);
    if (SimWindow* w = FindWindow(d, window)) {
        w->minimized = minimized;
        w->info.onScreen = !minimized;
    }
}

void CgSimRemoveWindow(CGWindowID window)
{
    SimDesktop& d = Desktop();
    std::lock_guard<std::mutex> hold(d.lock);
    for (auto it = d.windows.begin(); it != d.windows.end(); ++it) {
        if (it->info.number == window) {
            d.windows.erase(it);
            return;
        }
    }
}

void CgSimSetProcessPath(int pid, const std::string& path)
{
    SimDesktop& d = Desktop();
    std::lock_guard<std::mutex> hold(d.lock);
    d.processes[pid] = path;
}

CGError CGGetActiveDisplayList(uint32_t maxDisplays, CGDirectDisplayID* displays, uint32_t* count)
{
    SimDesktop& d = Desktop();
    std::lock_guard<std::mutex> hold(d.lock);
    uint32_t n = 0;
    for (const auto& entry : d.displays) {
        if (displays && n < maxDisplays) displays[n] = entry.first;
        n++;
    }
    if (count) *count = displays && n > maxDisplays ? maxDisplays : n;
    return kCGErrorSuccess;
}

CGDirectDisplayID CGMainDisplayID()
{
    SimDesktop& d = Desktop();
    std::lock_guard<std::mutex> hold(d.lock);
    return d.displays.empty() ? 0 : d.displays.begin()->first;
}

size_t CGDisplayPixelsWide(CGDirectDisplayID display)
{
    SimDesktop& d = Desktop();
    std::lock_guard<std::mutex> hold(d.lock);
    auto it = d.displays.find(display);
    return it == d.displays.end() ? 0 : it->second.width;
}

size_t CGDisplayPixelsHigh(CGDirectDisplayID display)
{
    SimDesktop& d = Desktop();
    std::lock_guard<std::mutex> hold(d.lock);
    auto it = d.displays.find(display);
    return it == d.displays.end() ? 0 : it->second.height;
}

CGRect CGDisplayBounds(CGDirectDisplayID display)
{
    return CGRect{{0, 0}, {(CGFloat)CGDisplayPixelsWide(display), (CGFloat)CGDisplayPixelsHigh(display)}};
}

CGImageRef CGDisplayCreateImage(CGDirectDisplayID display)
{
    SimDesktop& d = Desktop();
    std::lock_guard<std::mutex> hold(d.lock);
    auto it = d.displays.find(display);
    return it == d.displays.end() ? nullptr : ImageOfPicture(it->second.picture);
}

std::vector<CGWindowInfo> CGWindowListCopyWindowInfo(CGWindowListOption option, CGWindowID relativeTo)
{
    SimDesktop& d = Desktop();
    std::lock_guard<std::mutex> hold(d.lock);
    std::vector<CGWindowInfo> list;
    bool above = option & kCGWindowListOptionOnScreenAboveWindow;
    bool below = option & kCGWindowListOptionOnScreenBelowWindow;
    bool including = option & kCGWindowListOptionIncludingWindow;
    bool onScreenOnly = (option & kCGWindowListOptionOnScreenOnly) || above || below;
    bool seen = false;
    if (including && !above && !below) {
        // The one window's description.
        for (const SimWindow& w : d.windows) {
            if (w.info.number == relativeTo) list.push_back(w.info);
        }
        return list;
    }
    for (const SimWindow& w : d.windows) {
        bool self = w.info.number == relativeTo;
        if (self) seen = true;
        if (onScreenOnly && !w.info.onScreen) continue;
        if (above || below) {
            if (self) {
                if (including) list.push_back(w.info);
                continue;
            }
            if ((above && seen) || (below && !seen)) continue;
        }
        list.push_back(w.info);
    }
    return list;
}

CGImageRef CGWindowListCreateImage(CGRect screenBounds, CGWindowListOption option, CGWindowID window, CGWindowImageOption imageOption)
{
    SimDesktop& d = Desktop();
    std::lock_guard<std::mutex> hold(d.lock);
    SimWindow* w = FindWindow(d, window);
    if (!w || w->minimized || !w->picture.width || !w->picture.height) return nullptr;
    return ImageOfPicture(w->picture);
}

int proc_pidpath(int pid, void* buffer, uint32_t bufferSize)
{
    SimDesktop& d = Desktop();
    std::lock_guard<std::mutex> hold(d.lock);
    auto it = d.processes.find(pid);
    if (it == d.processes.end()) {
        errno = ESRCH;
        return 0;
    }
    if (it->second.size() + 1 > bufferSize) {
        errno = ENOMEM;
        return 0;
    }
    memcpy(buffer, it->second.c_str(), it->second.size() + 1);
    return (int)it->second.size();
}
