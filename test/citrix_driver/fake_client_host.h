#pragma once
// A remote-desktop client as the driver sees it: loads the built driver as a plug-in (its
// factory declared in the main bundle's dictionary), asks the factory for the ICA plug-in type
// and the instance for its interface, loads the driver table through it, opens the "DIVIDER"
// channel for it, feeds session-side data into its write hook on a thread of its own
// and calls the poll entry on another, collecting what the driver writes. The session side's
// reassembly of the written chunks into frames is done here too.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/cfplugin/cf_plugin.h"
#include "platform/cfplugin/cf_plugin_testing.h"
#include "platform/citrix_vc/citrix_plugin.h"
#include "platform/citrix_vc/citrix_vc.h"
#include "sdk/common/loop/iomux_clock.h"

// The factory the client's bundle dictionary names, and the dictionary itself.
constexpr char driverFactoryUuid[] = "5A0C3F1E-7B2D-4E8A-9C61-2F4B8D0E1A37";

inline void DeclareDriverFactory(const char* uuid, const char* function)
{
    CFStringRef factoryKey = CFStringCreateWithCString(kCFAllocatorDefault, uuid, kCFStringEncodingUTF8);
    CFStringRef functionName = CFStringCreateWithCString(kCFAllocatorDefault, function, kCFStringEncodingUTF8);
    const void* fk[] = {factoryKey};
    const void* fv[] = {functionName};
    CFDictionaryRef factories =
        CFDictionaryCreate(kCFAllocatorDefault, fk, fv, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFStringRef key = CFStringCreateWithCString(kCFAllocatorDefault, "CFPlugInFactories", kCFStringEncodingUTF8);
    const void* k[] = {key};
    const void* v[] = {factories};
    CFDictionaryRef info =
        CFDictionaryCreate(kCFAllocatorDefault, k, v, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFBundleTestingSetInfoDictionary(info);
    for (CFTypeRef o : {(CFTypeRef)info, (CFTypeRef)key, (CFTypeRef)factories, (CFTypeRef)functionName,
                        (CFTypeRef)factoryKey})
        CFRelease(o);
}

// Loads the driver bundle; the instance of its factory for the ICA plug-in type, or null.
inline IcaPlugInObject* CreateDriverInstance()
{
    DeclareDriverFactory(driverFactoryUuid, "CitrixICAFactory");
    CFStringRef path = CFStringCreateWithCString(kCFAllocatorDefault, HUBLIO_DRIVER_SO, kCFStringEncodingUTF8);
    CFPlugInRef plugIn = CFPlugInCreate(kCFAllocatorDefault, path);
    CFRelease(path);
    if (!plugIn) return nullptr;
    CFStringRef text = CFStringCreateWithCString(kCFAllocatorDefault, driverFactoryUuid, kCFStringEncodingUTF8);
    CFUUIDRef factory = CFUUIDCreateFromString(kCFAllocatorDefault, text);
    CFRelease(text);
    void* instance = CFPlugInInstanceCreate(kCFAllocatorDefault, factory, kIcaPlugInTypeID);
    CFRelease(factory);
    return static_cast<IcaPlugInObject*>(instance);
}

class FakeClientHost {
public:
    static constexpr u16 channelNumber = 7;
    static constexpr u16 maxWriteSize = 5000;

    FakeClientHost()
    {
        self = this;
        IcaPlugInObject* instance = CreateDriverInstance();
        if (!instance) return;
        void* found = nullptr;
        instance->interface->QueryInterface(instance, CFUUIDGetUUIDBytes(kIcaPlugInInterfaceID), &found);
        instance->interface->Release(instance);
        if (!found) return;
        auto* ica = static_cast<IcaPlugInObject*>(found);
        PVDLOADPROC load = ica->interface->GetLoadEntry(ica);
        ica->interface->Release(ica);
        // The test controls are reached by name in the library the plug-in loaded.
        lib = dlopen(HUBLIO_DRIVER_SO, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        if (!lib) return;
        setClock = reinterpret_cast<void (*)(IIoMuxClock*)>(dlsym(lib, "HublioDriverTestingSetClock"));
        wake = reinterpret_cast<void (*)()>(dlsym(lib, "HublioDriverTestingWake"));
        if (load) load(&table);
        vd.call = Call;
        vd.getService = GetService;
    }
    ~FakeClientHost()
    {
        StopThreads();
        self = nullptr;
        // The driver stays loaded: a client unloads it only at exit.
    }
    bool Loaded() const { return table.open != nullptr; }

    int Open()
    {
        int rc = table.open(&vd);
        if (rc == 0) StartThreads();
        return rc;
    }
    int Close()
    {
        StopThreads();
        return table.close(&vd);
    }

    // Session side: one arrival through the write hook, on the feeding thread, in order.
    void Feed(const std::vector<byte>& data)
    {
        std::lock_guard<std::mutex> g(mutex);
        feeds.push_back(data);
        changed.notify_all();
    }
    // Waits until everything fed has been delivered.
    bool FeedDrained(int ms = 5000)
    {
        std::unique_lock<std::mutex> g(mutex);
        return changed.wait_for(g, std::chrono::milliseconds(ms), [this] { return feeds.empty() && !feeding; });
    }

    // The next whole frame the driver wrote for the session, reassembled from its chunks.
    bool NextFrame(std::vector<byte>* frame, int ms = 5000)
    {
        std::unique_lock<std::mutex> g(mutex);
        return changed.wait_for(g, std::chrono::milliseconds(ms), [&] { return TakeFrame(frame); });
    }
    // Skips frames until one holds text; false when none comes in time.
    bool WaitFrameWith(const std::string& text, int ms = 5000) { return WaitFramesWith({text}, ms); }
    // Frames holding each of the texts, in whatever order they come; other frames are dropped.
    bool WaitFramesWith(std::vector<std::string> texts, int ms = 5000)
    {
        std::vector<byte> f;
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!texts.empty() && std::chrono::steady_clock::now() < end) {
            if (!NextFrame(&f, 100)) continue;
            std::string s(f.begin(), f.end());
            for (size_t i = 0; i < texts.size(); i++) {
                if (s.find(texts[i]) == std::string::npos) continue;
                texts.erase(texts.begin() + (long)i);
                break;
            }
        }
        return texts.empty();
    }
    std::vector<u16> WriteSizes()
    {
        std::lock_guard<std::mutex> g(mutex);
        return writeSizes;
    }

    void SetClock(IIoMuxClock* c)
    {
        if (setClock) setClock(c);
    }
    void Wake() { wake(); }

    VDDRIVERTABLE table = {};
    VD vd = {};

private:
    static int Call(VD* vd, int kind, int infoClass, void* record, u16* size)
    {
        if (kind == VDxQueryInformation && infoClass == VdOpenVirtualChannel) {
            auto* open = static_cast<OPENVIRTUALCHANNEL*>(record);
            if (strcmp(open->name, "DIVIDER") != 0) return 1;
            open->channel = channelNumber;
            return 0;
        }
        if (kind == VDxSetInformation && infoClass == VdWriteHook) {
            auto* hook = static_cast<VDWRITEHOOK*>(record);
            if (hook->channel != channelNumber) return 1;
            self->hook = *hook;
            hook->outBufContext = self;
            hook->outBufReserve = Reserve;
            hook->outBufAppend = Append;
            hook->outBufWrite = Write;
            hook->appendVdHeader = AppendHeader;
            hook->maximumWriteSize = maxWriteSize;
            return 0;
        }
        return 1;
    }
    static void* GetService(const char* name)
    {
        static CTXMEM mem = {malloc, free};
        return strcmp(name, "CTXMEM") == 0 ? &mem : nullptr;
    }
    static int Reserve(void* ctx, u16 length) { return 0; }
    static int AppendHeader(void* ctx, u16 channel, u16 length)
    {
        auto* h = static_cast<FakeClientHost*>(ctx);
        h->pending.clear();
        h->pendingLength = length;
        return channel == channelNumber ? 0 : 1;
    }
    static int Append(void* ctx, const byte* data, u16 length)
    {
        auto* h = static_cast<FakeClientHost*>(ctx);
        h->pending.insert(h->pending.end(), data, data + length);
        return 0;
    }
    static int Write(void* ctx)
    {
        auto* h = static_cast<FakeClientHost*>(ctx);
        if (h->pending.size() != h->pendingLength) return 1;
        std::lock_guard<std::mutex> g(h->mutex);
        h->stream.insert(h->stream.end(), h->pending.begin(), h->pending.end());
        h->writeSizes.push_back(h->pendingLength);
        h->changed.notify_all();
        return 0;
    }

    bool TakeFrame(std::vector<byte>* frame)
    {
        if (stream.size() < 5) return false;
        size_t body = (size_t)stream[0] << 24 | (size_t)stream[1] << 16 | (size_t)stream[2] << 8 | stream[3];
        if (stream.size() < 5 + body) return false;
        frame->assign(stream.begin(), stream.begin() + 5 + body);
        stream.erase(stream.begin(), stream.begin() + 5 + body);
        return true;
    }

    void StartThreads()
    {
        running = true;
        poller = std::thread([this] {
            VDPOLL p = {};
            while (running) {
                int rc = table.poll(&vd, &p);
                p.currentTime++;
                if (rc != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        feeder = std::thread([this] {
            std::unique_lock<std::mutex> g(mutex);
            while (running) {
                if (feeds.empty()) {
                    changed.wait_for(g, std::chrono::milliseconds(20));
                    continue;
                }
                std::vector<byte> d = std::move(feeds.front());
                feeds.pop_front();
                feeding = true;
                g.unlock();
                hook.procedure(hook.hookData, channelNumber, d.data(), (u16)d.size());
                g.lock();
                feeding = false;
                changed.notify_all();
            }
        });
    }
    void StopThreads()
    {
        running = false;
        if (poller.joinable()) poller.join();
        if (feeder.joinable()) feeder.join();
    }

    static inline FakeClientHost* self;
    void* lib = nullptr;
    void (*setClock)(IIoMuxClock*) = nullptr;
    void (*wake)() = nullptr;
    VDWRITEHOOK hook = {};
    std::vector<byte> pending;
    size_t pendingLength = 0;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<byte>> feeds;
    bool feeding = false;
    std::vector<byte> stream;
    std::vector<u16> writeSizes;
    std::atomic<bool> running{false};
    std::thread poller;
    std::thread feeder;
};
